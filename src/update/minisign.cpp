/*
 * Parses minisign public keys and signatures and checks a message against them with libsodium.
 * Both parsers accept either the file text, starting with an untrusted comment line, or a base64
 * encoding of that whole file, and reduce it to fixed-size arrays: algorithm tag, eight-byte key
 * id, key or signature bytes. verify_minisign requires matching key ids, checks the Ed25519
 * signature over the message or its BLAKE2b hash, then checks the global signature over the
 * signature bytes followed by the comment text.
 */
#include "update/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace tavelin::update {
namespace {

// Far above any real signature file (four short lines); the limit keeps a
// hostile manifest from making us decode megabytes.
constexpr std::size_t kMaxSignatureText = 16 * 1024;
constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

void ensure_sodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) std::abort();  // no usable random source: nothing can be verified
  });
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  ensure_sodium();
  // Base64 yields at most 3 bytes per 4 characters and the extra 3 cover a partial final group; 56
  // characters give room for 45 bytes, enough for a 42-byte key.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // The decode must consume the whole input; if `end` stops short, trailing characters outside the
  // alphabet remain and the text is refused.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // CRLF text splits like LF text, and the trailing empty lines dropped below mean "a\nb\n"
    // gives two lines, not three.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The text of a file, or of its base64 form when it does not start like one.
std::optional<std::string> file_text(std::string_view text) {
  // A text starting with the untrusted-comment prefix is the file itself; anything else must be
  // base64 of the whole file, with only trailing newlines removed.
  if (starts_with(text, kUntrusted)) return std::string(text);
  std::string_view trimmed = text;
  while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r')) trimmed.remove_suffix(1);
  auto decoded = decode_base64(trimmed);
  if (!decoded) return std::nullopt;
  return std::string(decoded->begin(), decoded->end());
}

}  // namespace

std::string key_id_text(const KeyId& id) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // Minisign reads the eight bytes as a little-endian number.
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    // Each byte becomes two upper-case hex digits, so id bytes 01 to 08 print as 0807060504030201.
    out += digits[*it >> 4];
    out += digits[*it & 15];
  }
  return out;
}

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text) {
  if (text.size() > kMaxSignatureText) return fail("the update public key is too long");
  std::string key_line;
  // 56 base64 characters decode to exactly 42 bytes, and a key starting with the "Ed" tag encodes
  // as "RW", so such a text is taken as the bare key line.
  if (text.size() == 56 && text.substr(0, 2) == "RW") {
    key_line = std::string(text);
  } else {
    auto file = file_text(text);
    if (!file) return fail("the update public key is not valid base64");
    auto lines = split_lines(*file);
    if (lines.size() != 2 || !starts_with(lines[0], kUntrusted)) {
      return fail("the update public key is not a minisign public key");
    }
    key_line = std::string(lines[1]);
  }
  auto bytes = decode_base64(key_line);
  // 42 bytes: the two-byte algorithm tag, the eight-byte key id and the 32-byte Ed25519 public
  // key.
  if (!bytes || bytes->size() != 42) return fail("the update public key is not a minisign public key");
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') return fail("the update public key uses an unknown algorithm");
  MinisignPublicKey key;
  std::copy_n(bytes->begin() + 2, 8, key.key_id.begin());
  std::copy_n(bytes->begin() + 10, 32, key.key.begin());
  return key;
}

Result<MinisignSignature> parse_minisign_signature(std::string_view text) {
  if (text.size() > kMaxSignatureText) return fail("the update signature is too long");
  auto file = file_text(text);
  if (!file) return fail("the update signature is not valid base64");
  auto lines = split_lines(*file);
  // A signature file has exactly four lines: untrusted comment, signature, the kTrusted comment
  // and the global signature.
  if (lines.empty() || !starts_with(lines[0], kUntrusted)) return fail("the update signature is not a minisign signature");
  if (lines.size() < 4) return fail("the update signature is incomplete");
  if (lines.size() > 4) return fail("the update signature has unexpected lines");

  auto main = decode_base64(lines[1]);
  // 74 bytes: two-byte tag, eight-byte key id and 64-byte signature; "Ed" signs the message
  // itself, "ED" its BLAKE2b hash.
  if (!main || main->size() != 74) return fail("the update signature is malformed");
  MinisignSignature sig;
  if ((*main)[0] == 'E' && (*main)[1] == 'd') {
    sig.algorithm = SignatureAlgorithm::Ed25519;
  } else if ((*main)[0] == 'E' && (*main)[1] == 'D') {
    sig.algorithm = SignatureAlgorithm::PrehashedBlake2b;
  } else {
    return fail("the update signature uses an unknown algorithm");
  }
  std::copy_n(main->begin() + 2, 8, sig.key_id.begin());
  std::copy_n(main->begin() + 10, 64, sig.signature.begin());

  if (!starts_with(lines[2], kTrusted)) return fail("the update signature has no trusted comment");
  sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  auto global = decode_base64(lines[3]);
  if (!global || global->size() != 64) return fail("the update signature is malformed");
  std::copy_n(global->begin(), 64, sig.global_signature.begin());
  return sig;
}

Status verify_minisign(const MinisignPublicKey& key, const MinisignSignature& sig,
                       std::span<const std::uint8_t> message) {
  ensure_sodium();
  // A mismatch is reported in key_id_text form before any signature work, so the message names
  // both keys.
  if (sig.key_id != key.key_id) {
    return fail("the update was signed with key " + key_id_text(sig.key_id) + ", not with the configured key " +
                key_id_text(key.key_id));
  }
  int verdict;
  if (sig.algorithm == SignatureAlgorithm::PrehashedBlake2b) {
    // The prehash is unkeyed BLAKE2b with the 64-byte maximum output; that hash, not the message,
    // is what was signed.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash(hash.data(), hash.size(), message.data(), message.size(), nullptr, 0);
    verdict = crypto_sign_verify_detached(sig.signature.data(), hash.data(), hash.size(), key.key.data());
  } else {
    verdict = crypto_sign_verify_detached(sig.signature.data(), message.data(), message.size(), key.key.data());
  }
  if (verdict != 0) return fail("the update package does not match its signature");

  // The global signature covers the 64 signature bytes followed by the comment text, so an altered
  // comment fails here even when the message check passed.
  std::vector<std::uint8_t> global(sig.signature.begin(), sig.signature.end());
  global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (crypto_sign_verify_detached(sig.global_signature.data(), global.data(), global.size(), key.key.data()) != 0) {
    return fail("the trusted comment of the update signature is not authentic");
  }
  return {};
}

}  // namespace tavelin::update
