// Any bytes as a signature file and as a public key: parsing answers a value
// or an error text, and verifying a parsed signature never crashes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "update/minisign.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto signature = tavelin::update::parse_minisign_signature(text);
  // Also behind a well-formed first line, so the later lines get explored from an empty corpus.
  std::string framed = "untrusted comment: fuzz\n" + std::string(text);
  auto framed_signature = tavelin::update::parse_minisign_signature(framed);
  if (!signature && framed_signature) signature = std::move(framed_signature);
  auto key = tavelin::update::parse_minisign_public_key(text);
  if (signature) {
    tavelin::update::MinisignPublicKey some_key;
    some_key.key_id = signature->key_id;
    if (key) some_key.key = key->key;
    (void)tavelin::update::verify_minisign(some_key, *signature, std::span<const std::uint8_t>(data, size));
  }
  return 0;
}
