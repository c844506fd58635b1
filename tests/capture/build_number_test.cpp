#include "capture/build_number.h"

#include <gtest/gtest.h>

#include "support/fake_registry.h"

namespace tavelin::capture {
namespace {

constexpr std::u16string_view kKey = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr std::u16string_view kValue = u"CurrentBuildNumber";

TEST(ParseBuildNumber, AcceptsPlainUnsignedDecimalsOnly) {
  struct Case {
    std::string_view text;
    std::optional<std::uint32_t> expected;
  };
  const Case cases[] = {
      {"9200", 9200},       {"22631", 22631},          {"+9200", 9200},   {"0009200", 9200},
      {"0", 0},             {"4294967295", 4294967295u}, {"4294967296", {}}, {"99999999999", {}},
      {"", {}},             {"+", {}},                 {"-1", {}},        {"-0", {}},
      {" 9200", {}},        {"9200 ", {}},             {"92a0", {}},      {"++9200", {}},
      {"9200.1", {}},       {"0x10", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_build_number(c.text), c.expected) << "'" << c.text << "'";
}

std::vector<std::uint8_t> utf16le(std::u16string_view units) {
  std::vector<std::uint8_t> bytes;
  for (char16_t unit : units) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return bytes;
}

TEST(WindowsBuildNumber, ReadsTheMachineHive) {
  testing::FakeRegistry registry;
  EXPECT_EQ(windows_build_number(registry), std::nullopt);  // no key
  EXPECT_TRUE(older_than_build_9200(registry));

  registry.put_text(platform::Hive::local_machine, kKey, kValue, u"22631");
  EXPECT_EQ(windows_build_number(registry), 22631u);
  EXPECT_FALSE(older_than_build_9200(registry));

  registry.put_text(platform::Hive::local_machine, kKey, kValue, u"9200");
  EXPECT_FALSE(older_than_build_9200(registry));
  registry.put_text(platform::Hive::local_machine, kKey, kValue, u"9199");
  EXPECT_TRUE(older_than_build_9200(registry));
  registry.put_text(platform::Hive::local_machine, kKey, kValue, u"7601");
  EXPECT_TRUE(older_than_build_9200(registry));

  // The user's hive does not count.
  testing::FakeRegistry user_only;
  user_only.put_text(platform::Hive::current_user, kKey, kValue, u"22631");
  EXPECT_EQ(windows_build_number(user_only), std::nullopt);
}

TEST(WindowsBuildNumber, TakesTheTextUpToItsFirstNul) {
  testing::FakeRegistry registry;
  registry.put(platform::Hive::local_machine, kKey, kValue, platform::RegType::sz,
               utf16le(std::u16string_view(u"19045\0junk", 10)));
  EXPECT_EQ(windows_build_number(registry), 19045u);
}

TEST(WindowsBuildNumber, CountsUnreadableValuesAsOld) {
  struct Case {
    const char* why;
    platform::RegType type;
    std::vector<std::uint8_t> data;
  };
  const Case cases[] = {
      {"not a string", platform::RegType::dword, {0xF0, 0x23, 0, 0}},
      {"unpaired surrogate", platform::RegType::sz, utf16le(u"\xD800" u"9200")},
      {"not a number", platform::RegType::sz, utf16le(u"Build 9200")},
      {"longer than 2,048 units", platform::RegType::sz, utf16le(std::u16string(2044, u'0') + u"9200")},
      {"empty", platform::RegType::sz, {}},
  };
  for (const Case& c : cases) {
    testing::FakeRegistry registry;
    registry.put(platform::Hive::local_machine, kKey, kValue, c.type, c.data);
    EXPECT_EQ(windows_build_number(registry), std::nullopt) << c.why;
    EXPECT_TRUE(older_than_build_9200(registry)) << c.why;
  }
}

TEST(WindowsBuildNumber, AReadFailureCountsAsOld) {
  testing::FakeRegistry registry;
  registry.put_text(platform::Hive::local_machine, kKey, kValue, u"22631");
  registry.fail(testing::RegOp::query, platform::Hive::local_machine, std::u16string(kKey), std::u16string(kValue),
                platform::win32::access_denied);
  EXPECT_TRUE(older_than_build_9200(registry));
}

}  // namespace
}  // namespace tavelin::capture
