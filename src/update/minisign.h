#pragma once
// Minisign public keys and signatures, and their verification with libsodium.
// A signature covers the package (plain Ed25519, or Ed25519 over its BLAKE2b-512
// hash) and, through the global signature, the trusted comment as well.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tavelin::update {

using KeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

enum class SignatureAlgorithm { Ed25519, PrehashedBlake2b };

struct MinisignSignature {
  SignatureAlgorithm algorithm = SignatureAlgorithm::PrehashedBlake2b;
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// Accepts the key file's text, its base64 form (the setting's form), or the
// bare base64 key line.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text);

// Accepts the signature file's text or its base64 form (the manifest's form).
Result<MinisignSignature> parse_minisign_signature(std::string_view text);

Status verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                       std::span<const std::uint8_t> message);

// The key id as minisign prints it: sixteen upper-case hexadecimal digits.
std::string key_id_text(const KeyId& id);

}  // namespace tavelin::update
