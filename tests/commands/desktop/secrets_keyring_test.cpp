// Secrets through the real keyring of the session, layout and all.

#include <gtest/gtest.h>

#include <unistd.h>

#include "commands/secrets.h"

namespace tavelin::commands {
namespace {

std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(SecretsKeyring, RoundTripsThroughTheRealKeyring) {
  const std::string key = "tavelin-test-" + std::to_string(::getpid());
  const std::vector<std::string> values = {
      "", "a", repeat("b", 401), repeat("c", 5000),
      repeat("\xF0\x9F\x98\x80", 401) + "\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC",  // outside the BMP, then more
  };
  for (const std::string& value : values) {
    auto set = secret_set(key, value);
    ASSERT_TRUE(set.ok()) << set.error();
    EXPECT_EQ(*set, nullptr);
    auto got = secret_get(key);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(*got, value);
  }
  // The layout as stored: 5,000 characters are 13 chunks.
  ASSERT_TRUE(secret_set(key, repeat("c", 5000)).ok());
  auto base = secret_entry(key);
  ASSERT_TRUE(base.ok());
  EXPECT_EQ(base->get_text().text, "13");
  auto last = secret_entry(key + "#12");
  ASSERT_TRUE(last.ok());
  EXPECT_EQ(last->get_text().text.size(), 200u);

  auto deleted = secret_delete(key);
  ASSERT_TRUE(deleted.ok()) << deleted.error();
  auto gone = secret_get(key);
  ASSERT_TRUE(gone.ok()) << gone.error();
  EXPECT_EQ(*gone, nullptr);
  EXPECT_EQ(secret_entry(key + "#12")->get_text().outcome, platform::CredentialOutcome::missing);
  EXPECT_EQ(*secret_delete(key), nullptr);
}

}  // namespace
}  // namespace tavelin::commands
