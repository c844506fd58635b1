#pragma once
// Minisign keys and signatures made in-process with libsodium, so the unit
// tests can build exact, odd or broken signature files.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "update/minisign.h"

namespace tavelin::update::testing {

struct TestKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> public_key{};
  std::array<std::uint8_t, 64> secret_key{};

  static TestKey generate();
  // The public key file's text, and its base64 form (the setting's form).
  std::string public_file() const;
  std::string public_setting() const;
  // A signature file over `message`.
  std::string sign(std::span<const std::uint8_t> message, SignatureAlgorithm algorithm,
                   std::string_view trusted_comment = "timestamp:1700000000\tfile:package") const;
};

std::string base64(std::span<const std::uint8_t> bytes);
std::string base64(std::string_view text);
std::span<const std::uint8_t> bytes_of(std::string_view text);

}  // namespace tavelin::update::testing
