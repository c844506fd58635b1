/*
 * Tests parse_semver's acceptance rules and compare_semver's ordering. A parsed version splits
 * into numeric major, minor and patch, a list of dot-separated prerelease identifiers, and the
 * build text after the plus sign.
 */
#include "update/semver.h"

#include <gtest/gtest.h>

namespace tavelin::update {
namespace {

TEST(SemVer, ParsesAndRefuses) {
  auto v = parse_semver("1.22.333-beta.4+build.7");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 1u);
  EXPECT_EQ(v->minor, 22u);
  EXPECT_EQ(v->patch, 333u);
  EXPECT_EQ(v->prerelease, (std::vector<std::string>{"beta", "4"}));
  EXPECT_EQ(v->build, "build.7");

  // Refused inputs: missing or extra core parts, a v prefix, leading zeros in numeric parts or in
  // numeric prerelease identifiers, empty identifiers, an empty build, an underscore, surrounding
  // spaces, a negative part, and a twenty-digit major.
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "v1.2.3", "01.2.3", "1.02.3", "1.2.3-", "1.2.3-01",
                          "1.2.3-a..b", "1.2.3+", "1.2.3-a_b", " 1.2.3", "1.2.3 ", "1.-2.3", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_semver(bad)) << bad;
  }
  EXPECT_TRUE(parse_semver("0.0.0"));
  EXPECT_TRUE(parse_semver("1.2.3-0"));
  EXPECT_TRUE(parse_semver("1.2.3-0a"));  // alphanumeric, so a leading zero is allowed
}

TEST(SemVer, PrecedenceFollowsSemanticVersioning) {
  // Each version ranks strictly below the next one.
  const char* ordered[] = {"0.0.9",         "0.1.0-alpha", "0.1.0-alpha.1", "0.1.0-alpha.beta", "0.1.0-beta",
                           "0.1.0-beta.2",  "0.1.0-beta.11", "0.1.0-rc.1",  "0.1.0",            "0.1.1",
                           "0.2.0",         "0.10.0",      "1.0.0",         "10.0.0"};
  // Each adjacent pair is checked both ways. Numeric identifiers compare by value (beta.2 ranks
  // below beta.11) and below alphanumeric ones, and a prerelease ranks below its release.
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    auto a = parse_semver(ordered[i]);
    auto b = parse_semver(ordered[i + 1]);
    ASSERT_TRUE(a && b) << ordered[i] << " " << ordered[i + 1];
    EXPECT_TRUE(compare_semver(*a, *b) < 0) << ordered[i] << " < " << ordered[i + 1];
    EXPECT_TRUE(compare_semver(*b, *a) > 0) << ordered[i + 1] << " > " << ordered[i];
  }
  // Build text does not affect precedence.
  EXPECT_TRUE(compare_semver(*parse_semver("0.2.0+a"), *parse_semver("0.2.0+b")) == 0);
  // A numeric prerelease identifier too long for a 64-bit integer still compares by value and
  // ranks above 99.
  EXPECT_TRUE(compare_semver(*parse_semver("1.0.0-123456789012345678901"), *parse_semver("1.0.0-99")) > 0);
}

}  // namespace
}  // namespace tavelin::update
