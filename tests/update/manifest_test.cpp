/*
 * Tests read_manifest against a release newer than 0.1.0, against versions that are not newer, and
 * against a table of malformed manifests paired with the exact error text each must give. The
 * result has two layers. The outer layer fails with an error text, and the inner optional is empty
 * when there is nothing newer to fetch. The platform key passed in selects which member of the
 * platforms object is read.
 */
#include "update/manifest.h"

#include <gtest/gtest.h>

namespace tavelin::update {
namespace {

const SemVer kCurrent = *parse_semver("0.1.0");

// Builds a manifest with fixed notes and pub_date around the given version. entry is spliced into
// the platforms object as raw text, so it must be zero or more comma-separated members.
std::string manifest(const std::string& version, const std::string& entry) {
  return R"({"version":")" + version + R"(","notes":"Faster start","pub_date":"2025-01-02T03:04:05Z","platforms":{)" +
         entry + "}}";
}

const std::string kEntry = R"("linux-x86_64":{"url":"https://dl.example.test/t-0.2.0","signature":"c2ln"})";

TEST(Manifest, ReadsANewerRelease) {
  // A second platform placed before the wanted one shows that the entry is chosen by its key, not
  // by its position.
  auto release = read_manifest(manifest("0.2.0", R"("windows-x86_64":{"url":"https://w","signature":"w"},)" + kEntry),
                               kCurrent, "linux-x86_64");
  ASSERT_TRUE(release) << release.error();
  ASSERT_TRUE(*release);
  EXPECT_EQ((*release)->version, "0.2.0");
  EXPECT_EQ((*release)->notes, "Faster start");
  EXPECT_EQ((*release)->pub_date, "2025-01-02T03:04:05Z");
  EXPECT_EQ((*release)->platform, "linux-x86_64");
  EXPECT_EQ((*release)->url, "https://dl.example.test/t-0.2.0");
  EXPECT_EQ((*release)->signature, "c2ln");

  // notes and pub_date are optional, and null counts as absent.
  release = read_manifest(R"({"version":"1.0.0-rc.1","notes":null,"platforms":{)" + kEntry + "}}", kCurrent,
                          "linux-x86_64");
  // 1.0.0-rc.1 still counts as newer than 0.1.0 despite its prerelease tag, because the major
  // version is compared first.
  ASSERT_TRUE(release && *release) << release.error();
  EXPECT_FALSE((*release)->notes);
  EXPECT_FALSE((*release)->pub_date);
}

TEST(Manifest, NothingNewer) {
  // Equal, lower, a prerelease of the current version, and the current version with build metadata
  // are all not newer; the last case shows that build text plays no part in the comparison.
  for (const char* version : {"0.1.0", "0.0.9", "0.1.0-rc.1", "0.1.0+rebuild"}) {
    // The platform entry is not needed when there is nothing to fetch.
    auto release = read_manifest(manifest(version, ""), kCurrent, "linux-x86_64");
    ASSERT_TRUE(release) << version << ": " << release.error();
    EXPECT_FALSE(*release) << version;
  }
}

TEST(Manifest, Refusals) {
  struct Case {
    std::string text;
    std::string error;
  };
  // The cases pin down the order of the checks: size, JSON, object, version text, semantic
  // version, platforms, entry, url, signature, HTTPS. Whitespace one byte over kMaxManifestBytes
  // would also fail as JSON, so the size error shows the limit is checked first. The notes case
  // has an empty platforms object, so notes must be checked before the entry is looked up.
  const Case cases[] = {
      {"", "the update manifest is not valid JSON"},
      {"{\"version\":\"0.2.0\"", "the update manifest is not valid JSON"},
      {"[1,2]", "the update manifest is not a JSON object"},
      {"{}", "the update manifest has no text \"version\""},
      {R"({"version":2})", "the update manifest has no text \"version\""},
      {R"({"version":"v0.2.0"})", "the update manifest's version \"v0.2.0\" is not a semantic version"},
      {R"({"version":"0.2.0"})", "the update manifest has no \"platforms\" object"},
      {R"({"version":"0.2.0","platforms":[]})", "the update manifest has no \"platforms\" object"},
      {manifest("0.2.0", R"("windows-x86_64":{"url":"https://w","signature":"w"})"),
       "the update manifest has no entry for linux-x86_64"},
      {manifest("0.2.0", R"("linux-x86_64":"https://x")"), "the update manifest's entry for linux-x86_64 is not an object"},
      {manifest("0.2.0", R"("linux-x86_64":{"signature":"s"})"),
       "the update manifest has no text \"url\" for linux-x86_64"},
      {manifest("0.2.0", R"("linux-x86_64":{"url":"https://x"})"),
       "the update manifest has no text \"signature\" for linux-x86_64"},
      {manifest("0.2.0", R"("linux-x86_64":{"url":"http://dl.example.test/t","signature":"s"})"),
       "the update package address is not HTTPS: http://dl.example.test/t"},
      {manifest("0.2.0", R"("linux-x86_64":{"url":"file:///etc/passwd","signature":"s"})"),
       "the update package address is not HTTPS: file:///etc/passwd"},
      {R"({"version":"0.2.0","notes":5,"platforms":{}})", "the update manifest's \"notes\" is not a text"},
      {std::string(kMaxManifestBytes + 1, ' '), "the update manifest is too large"},
  };
  for (const auto& c : cases) {
    auto release = read_manifest(c.text, kCurrent, "linux-x86_64");
    // substr keeps the failure message short for the oversized input.
    ASSERT_FALSE(release) << c.text.substr(0, 100);
    EXPECT_EQ(release.error(), c.error) << c.text.substr(0, 100);
  }
}

// Holds only on a build whose kPlatformKey is linux-x86_64; the other tests pass that key
// explicitly instead of relying on it.
TEST(Manifest, ThisBuildsPlatformKey) { EXPECT_EQ(kPlatformKey, "linux-x86_64"); }

}  // namespace
}  // namespace tavelin::update
