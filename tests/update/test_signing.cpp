/*
 * Builds minisign-format test material with libsodium. TestKey::generate makes an Ed25519 key pair
 * and a random key id. public_file renders the public key as a two-line file, and public_setting
 * wraps that file in base64. sign writes a four-line signature file. generate calls sodium_init,
 * so it must run before the other sodium calls here.
 */
#include "test_signing.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace tavelin::update::testing {

std::string base64(std::span<const std::uint8_t> bytes) {
  // The encoded length counts a terminating NUL, which sodium_bin2base64 writes into the last byte
  // and which is trimmed afterwards.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::string base64(std::string_view text) { return base64(bytes_of(text)); }

// The span aliases text's storage, so it is valid only while that text lives.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TestKey TestKey::generate() {
  if (sodium_init() < 0) throw std::runtime_error("sodium_init failed");
  TestKey key;
  crypto_sign_keypair(key.public_key.data(), key.secret_key.data());
  // The key id is random, not derived from the key, so a test can give two keys the same id.
  randombytes_buf(key.key_id.data(), key.key_id.size());
  return key;
}

std::string TestKey::public_file() const {
  // The key line is the two letters, then the key id, then the public key, base64-encoded
  // together.
  std::vector<std::uint8_t> raw = {'E', 'd'};
  raw.insert(raw.end(), key_id.begin(), key_id.end());
  raw.insert(raw.end(), public_key.begin(), public_key.end());
  return "untrusted comment: minisign public key " + key_id_text(key_id) + "\n" + base64(raw) + "\n";
}

std::string TestKey::public_setting() const { return base64(public_file()); }

std::string TestKey::sign(std::span<const std::uint8_t> message, SignatureAlgorithm algorithm,
                          std::string_view trusted_comment) const {
  std::array<std::uint8_t, 64> signature{};
  if (algorithm == SignatureAlgorithm::PrehashedBlake2b) {
    std::array<std::uint8_t, 64> hash{};
    // The prehashed form signs the 64-byte unkeyed BLAKE2b digest of the message instead of the
    // message itself.
    crypto_generichash(hash.data(), hash.size(), message.data(), message.size(), nullptr, 0);
    crypto_sign_detached(signature.data(), nullptr, hash.data(), hash.size(), secret_key.data());
  } else {
    crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), secret_key.data());
  }
  // The second letter is d for plain Ed25519 and D for the prehashed form; the key id and
  // signature follow.
  std::vector<std::uint8_t> line = {'E', static_cast<std::uint8_t>(algorithm == SignatureAlgorithm::Ed25519 ? 'd' : 'D')};
  line.insert(line.end(), key_id.begin(), key_id.end());
  line.insert(line.end(), signature.begin(), signature.end());

  // The global signature covers the first signature followed by the trusted comment, so editing
  // the comment breaks only this second signature.
  std::vector<std::uint8_t> global_message(signature.begin(), signature.end());
  global_message.insert(global_message.end(), trusted_comment.begin(), trusted_comment.end());
  std::array<std::uint8_t, 64> global{};
  crypto_sign_detached(global.data(), nullptr, global_message.data(), global_message.size(), secret_key.data());

  // Four lines, each ending in a newline: untrusted comment, base64 signature line, trusted
  // comment, base64 global signature.
  return "untrusted comment: signature from test key\n" + base64(line) + "\ntrusted comment: " +
         std::string(trusted_comment) + "\n" + base64(global) + "\n";
}

}  // namespace tavelin::update::testing
