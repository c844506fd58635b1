#include "commands/secrets.h"

#include <gtest/gtest.h>

#include "support/fake_credential_store.h"

namespace tavelin::commands {
namespace {

using testing::CredentialOp;
using testing::FakeCredentialStore;

const std::string K = "sb-project-auth-token";
std::string target(const std::string& name) { return name + ".com.tavelin.tracker"; }

std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

const std::string astral = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units

TEST(SecretCount, ParsesUnsignedDecimalOnly) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> count;
  } cases[] = {
      {"1", 1}, {"+2", 2}, {"0", 0}, {"007", 7}, {"18446744073709551615", UINT64_MAX},
      {"", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt}, {"-1", std::nullopt},
      {" 1", std::nullopt}, {"1 ", std::nullopt}, {"1a", std::nullopt}, {"++1", std::nullopt},
      {"18446744073709551616", std::nullopt}, {"99999999999999999999", std::nullopt}, {"0x1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_chunk_count(c.text), c.count) << '"' << c.text << '"';
}

TEST(SecretLayout, ChunksOf400ScalarValues) {
  struct Case {
    std::string value;
    std::vector<std::size_t> chunk_bytes;
  } cases[] = {
      {"", {0}},
      {"a", {1}},
      {repeat("a", 400), {400}},
      {repeat("a", 401), {400, 1}},
      {repeat("a", 800), {400, 400}},
      {repeat(astral, 400), {1600}},
      {repeat(astral, 401), {1600, 4}},
      {repeat("\xC3\xA9", 399) + astral + "b", {798 + 4, 1}},
  };
  for (const Case& c : cases) {
    FakeCredentialStore store;
    ASSERT_TRUE(write_secret(store, K, c.value).ok());
    ASSERT_EQ(store.entries.size(), c.chunk_bytes.size() + 1);
    EXPECT_EQ(store.entries.at(target(K)), std::to_string(c.chunk_bytes.size()));
    for (std::size_t i = 0; i < c.chunk_bytes.size(); ++i)
      EXPECT_EQ(store.entries.at(target(K + "#" + std::to_string(i))).size(), c.chunk_bytes[i]);
    auto back = read_secret(store, K);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, std::optional<std::string>(c.value));
  }
}

TEST(SecretLayout, BaseWrittenLastAfterEveryChunk) {
  FakeCredentialStore store;
  ASSERT_TRUE(write_secret(store, K, repeat("x", 801)).ok());
  std::vector<std::string> sets;
  for (const auto& call : store.calls())
    if (call.op == CredentialOp::set) sets.push_back(call.target);
  EXPECT_EQ(sets, (std::vector<std::string>{target(K + "#0"), target(K + "#1"), target(K + "#2"), target(K)}));
}

class SecretRead : public ::testing::Test {
 protected:
  FakeCredentialStore store;
  nlohmann::json read() {
    auto secret = read_secret(store, K);
    if (!secret.ok()) return "error: " + secret.error();
    return secret->has_value() ? nlohmann::json(**secret) : nlohmann::json(nullptr);
  }
};

TEST_F(SecretRead, AnswersFromTheBaseCount) {
  EXPECT_EQ(read(), nullptr);  // never stored
  store.entries[target(K)] = "+2";
  store.entries[target(K + "#0")] = "ab";
  store.entries[target(K + "#1")] = "cd";
  store.entries[target(K + "#2")] = "ignored";
  EXPECT_EQ(read(), "abcd");
  store.entries[target(K)] = "0";
  EXPECT_EQ(read(), "");
  store.entries[target(K)] = "3";
  EXPECT_EQ(read(), "abcdignored");
  store.entries[target(K)] = "4";
  EXPECT_EQ(read(), "error: corrupt_secret");
  for (const char* bad : {"", "+", "-", "-1", " 2", "2 ", "2a", "18446744073709551616"}) {
    store.entries[target(K)] = bad;
    EXPECT_EQ(read(), "error: corrupt_secret") << bad;
  }
}

TEST_F(SecretRead, StoreFailuresPassThroughAndLockedIsNotMissing) {
  ASSERT_TRUE(write_secret(store, K, "v").ok());
  store.fail(CredentialOp::get, target(K + "#0"), "access to the store failed");
  EXPECT_EQ(read(), "error: access to the store failed");
  store.set_locked(true);
  EXPECT_EQ(read(), "error: the keyring that holds the credentials is locked");
}

TEST(SecretWrite, OverwritingALongerSecretLeavesOnlyTheNewChunks) {
  FakeCredentialStore store;
  ASSERT_TRUE(write_secret(store, K, repeat("a", 1000)).ok());
  ASSERT_EQ(store.entries.size(), 4u);
  ASSERT_TRUE(write_secret(store, K, "short").ok());
  EXPECT_EQ(store.entries, (std::map<std::string, std::string>{{target(K), "1"}, {target(K + "#0"), "short"}}));
}

TEST(SecretWrite, FailureHalfWayLeavesNoSecret) {
  FakeCredentialStore store;
  ASSERT_TRUE(write_secret(store, K, "old").ok());
  store.fail(CredentialOp::set, target(K + "#1"), "the store is full");
  Status written = write_secret(store, K, repeat("n", 900));
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "the store is full");
  EXPECT_FALSE(store.entries.count(target(K)));
  EXPECT_TRUE(store.entries.count(target(K + "#0")));  // left behind, unreferenced
  EXPECT_FALSE(store.entries.count(target(K + "#2")));
  auto back = read_secret(store, K);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, std::nullopt);
}

TEST(SecretWrite, FailedDeleteWritesNothing) {
  FakeCredentialStore store;
  ASSERT_TRUE(write_secret(store, K, "old").ok());
  store.fail(CredentialOp::remove, target(K + "#0"), "refused");
  store.clear_calls();
  Status written = write_secret(store, K, "new");
  EXPECT_EQ(written.error(), "refused");
  for (const auto& call : store.calls()) EXPECT_NE(call.op, CredentialOp::set);
}

TEST(SecretDelete, DeletesChunksThenBase) {
  FakeCredentialStore store;
  EXPECT_TRUE(delete_secret(store, K).ok());  // never stored
  ASSERT_TRUE(write_secret(store, K, repeat("a", 401)).ok());
  ASSERT_TRUE(delete_secret(store, K).ok());
  EXPECT_TRUE(store.entries.empty());
}

TEST(SecretDelete, FailureAtAChunkKeepsTheBaseAndReadsCorrupt) {
  FakeCredentialStore store;
  ASSERT_TRUE(write_secret(store, K, repeat("a", 1200)).ok());
  store.fail(CredentialOp::remove, target(K + "#1"), "refused");
  EXPECT_EQ(delete_secret(store, K).error(), "refused");
  EXPECT_TRUE(store.entries.count(target(K)));
  EXPECT_FALSE(store.entries.count(target(K + "#0")));
  EXPECT_EQ(read_secret(store, K).error(), "corrupt_secret");
}

TEST(SecretDelete, InvalidCountDeletesOnlyTheBase) {
  FakeCredentialStore store;
  store.entries[target(K)] = "two";
  store.entries[target(K + "#0")] = "a";
  ASSERT_TRUE(delete_secret(store, K).ok());
  EXPECT_EQ(store.entries, (std::map<std::string, std::string>{{target(K + "#0"), "a"}}));
}

TEST(SecretDelete, HugeCorruptCountEnds) {
  FakeCredentialStore store;
  store.entries[target(K)] = "18446744073709551615";
  store.entries[target(K + "#0")] = "a";
  store.entries[target(K + "#5")] = "f";  // gaps below the first thousand chunks are walked over
  ASSERT_TRUE(delete_secret(store, K).ok());
  EXPECT_TRUE(store.entries.empty());
  EXPECT_LT(store.calls().size(), 1100u);
}

TEST(SecretStoreLimits, NameBeyondTheLimitIsTheStoresError) {
  FakeCredentialStore store;
  Status written = write_secret(store, std::string(600, 'k'), "v");
  ASSERT_FALSE(written.ok());
  EXPECT_NE(written.error().find("513"), std::string::npos);
}

}  // namespace
}  // namespace tavelin::commands
