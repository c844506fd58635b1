/*
 * Tests minisign parsing and verification with keys that TestKey::generate creates anew in each
 * test. Signatures come from TestKey::sign, are parsed, and are checked against the key through
 * parse_minisign_public_key and verify_minisign. The tests cover both signature algorithms, raw
 * and base64-wrapped forms, CRLF line ends, and tampering with the package, the key, and the
 * trusted comment. A final table of malformed files pairs each with its exact error text.
 */
#include "update/minisign.h"

#include <gtest/gtest.h>

#include "test_signing.h"

namespace tavelin::update {
namespace {

using testing::base64;
using testing::bytes_of;
using testing::TestKey;

const std::string kPackage = "#!/bin/sh\necho installer\n";

// Uses EXPECT_TRUE because ASSERT_TRUE is only usable in functions that return void.
MinisignPublicKey key_of(const TestKey& key) {
  auto parsed = parse_minisign_public_key(key.public_setting());
  EXPECT_TRUE(parsed) << parsed.error();
  return *parsed;
}

// A parse failure is returned as the Status itself, so callers read parse and verify errors
// through the same error() text.
Status verify_text(const TestKey& key, const std::string& signature, std::string_view message) {
  auto parsed = parse_minisign_signature(signature);
  if (!parsed) return parsed.failure();
  return verify_minisign(key_of(key), *parsed, bytes_of(message));
}

TEST(Minisign, PublicKeyForms) {
  TestKey key = TestKey::generate();
  std::string file = key.public_file();
  // Cuts out the base64 key line alone, without the comment line before it or the newline after
  // it.
  std::string line = file.substr(file.find('\n') + 1, 56);
  for (const std::string& form : {key.public_setting(), file, line}) {
    auto parsed = parse_minisign_public_key(form);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->key_id, key.key_id);
    EXPECT_EQ(parsed->key, key.public_key);
  }
  // The setting form is the whole public file wrapped in base64, so its length is the same for
  // every generated key.
  EXPECT_EQ(key.public_setting().size(), 152u);

  // Refused inputs: empty text, text that is not base64, base64 of arbitrary text, a comment line
  // followed by a key line that is too short, and a public file cut ten characters early.
  for (const std::string& bad : {std::string(), std::string("not base64!"), base64("hello"),
                                 base64("untrusted comment: x\nRWQ=\n"), base64(file.substr(0, file.size() - 10))}) {
    EXPECT_FALSE(parse_minisign_public_key(bad)) << bad;
  }
}

TEST(Minisign, VerifiesBothAlgorithmsAndBothForms) {
  TestKey key = TestKey::generate();
  for (auto algorithm : {SignatureAlgorithm::Ed25519, SignatureAlgorithm::PrehashedBlake2b}) {
    std::string signature = key.sign(bytes_of(kPackage), algorithm);
    EXPECT_TRUE(verify_text(key, signature, kPackage)) << verify_text(key, signature, kPackage).error();
    // A whole signature file wrapped once more in base64 is accepted too, like the public key's
    // setting form.
    EXPECT_TRUE(verify_text(key, base64(signature), kPackage));
    auto parsed = parse_minisign_signature(signature);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->algorithm, algorithm);
    // The default trusted comment that TestKey::sign writes when none is passed.
    EXPECT_EQ(parsed->trusted_comment, "timestamp:1700000000\tfile:package");
  }
  // Windows line ends, as a signature file edited there would have them.
  std::string signature = key.sign(bytes_of(kPackage), SignatureAlgorithm::PrehashedBlake2b);
  std::string crlf;
  // Every LF becomes CRLF, including the one that ends the file.
  for (char c : signature) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_TRUE(verify_text(key, crlf, kPackage));
}

TEST(Minisign, RefusesWhatWasNotSignedByTheKey) {
  TestKey key = TestKey::generate();
  TestKey other = TestKey::generate();
  TestKey same_id = TestKey::generate();
  // Same key id but different key material, so the id check passes and only the signature itself
  // can fail.
  same_id.key_id = key.key_id;

  for (auto algorithm : {SignatureAlgorithm::Ed25519, SignatureAlgorithm::PrehashedBlake2b}) {
    std::string good = key.sign(bytes_of(kPackage), algorithm);
    std::string tampered_package = kPackage;
    // Flips the lowest bit of one byte, the smallest possible change to the signed content.
    tampered_package[5] ^= 1;

    Status s = verify_text(key, good, tampered_package);
    EXPECT_EQ(s.error(), "the update package does not match its signature");

    s = verify_text(key, other.sign(bytes_of(kPackage), algorithm), kPackage);
    // A different key id is reported by naming both ids, not as a signature mismatch.
    EXPECT_EQ(s.error(), "the update was signed with key " + key_id_text(other.key_id) +
                             ", not with the configured key " + key_id_text(key.key_id));

    s = verify_text(key, same_id.sign(bytes_of(kPackage), algorithm), kPackage);
    EXPECT_EQ(s.error(), "the update package does not match its signature");

    // A trusted comment changed after signing breaks the global signature only.
    std::string comment_changed = good;
    // 12 is the length of file:package, and the replacement has the same length, so only the
    // comment's content changes, not the line layout.
    comment_changed.replace(comment_changed.find("file:package"), 12, "file:another");
    s = verify_text(key, comment_changed, kPackage);
    EXPECT_EQ(s.error(), "the trusted comment of the update signature is not authentic");
  }
}

TEST(Minisign, MalformedSignatureFiles) {
  TestKey key = TestKey::generate();
  std::string good = key.sign(bytes_of(kPackage), SignatureAlgorithm::PrehashedBlake2b);
  // line2, line3 and line4 are the offsets where the second, third and fourth lines start; the
  // cases below cut the file at these offsets.
  std::size_t line2 = good.find('\n') + 1;
  std::size_t line3 = good.find('\n', line2) + 1;
  std::size_t line4 = good.find('\n', line3) + 1;
  std::string wrong_algorithm = good;
  wrong_algorithm[line2 + 1] = 'X';  // "RU" becomes "RX": no longer "ED"

  struct Case {
    std::string text;
    std::string error;
  };
  // Cuts after one, two or three whole lines are incomplete, while a cut inside the fourth line or
  // a shortened second line is malformed. Text that is not minisign is tried as base64 first, so
  // garbage fails as base64, and base64 of ordinary text fails as not minisign.
  const Case cases[] = {
      {"", "the update signature is not a minisign signature"},
      {"garbage", "the update signature is not valid base64"},
      {base64("hello world"), "the update signature is not a minisign signature"},
      {good.substr(0, line2), "the update signature is incomplete"},
      {good.substr(0, line3), "the update signature is incomplete"},
      {good.substr(0, line4), "the update signature is incomplete"},
      {good.substr(0, line4 + 20), "the update signature is malformed"},
      {good.substr(0, line2 + 30) + "\n" + good.substr(line3), "the update signature is malformed"},
      {good + "extra\n", "the update signature has unexpected lines"},
      {good.substr(0, line3) + "comment: x\n" + good.substr(line4), "the update signature has no trusted comment"},
      {wrong_algorithm, "the update signature uses an unknown algorithm"},
      {std::string(20000, 'A'), "the update signature is too long"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_minisign_signature(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error(), c.error) << c.text;
  }
}

}  // namespace
}  // namespace tavelin::update
