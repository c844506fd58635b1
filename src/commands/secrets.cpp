/*
 * Stores each secret in the credential store as numbered chunk entries plus a base entry that
 * holds the chunk count. Writing deletes the old secret, then writes the chunks, then the base.
 * Reading parses the base count and joins every chunk, and reports corrupt_secret for a bad count
 * or a missing chunk. The store is installed lazily, once per process, behind a once_flag. The
 * key-only overloads and the three JSON commands go through it and fail when no store was made.
 */
#include "commands/secrets.h"

#include <memory>
#include <mutex>

namespace tavelin::commands {

using platform::CredentialOutcome;
using platform::CredentialStore;

namespace {

constexpr const char* corrupt = "corrupt_secret";

// Deleting walks every chunk index below the count, present or not, since an
// earlier failed delete may have removed a first run of them. A corrupt
// count near 2^64 would make that walk endless, so past this index it stops
// at the first chunk that is not there: no write makes a gap that far in.
constexpr std::uint64_t delete_gap_index = 1024;

// Example: key "token" and index 2 give "token#2".
std::string chunk_name(std::string_view key, std::uint64_t index) {
  std::string name(key);
  name += '#';
  name += std::to_string(index);
  return name;
}

Result<platform::CredentialEntry> entry_in(CredentialStore& store, std::string_view name) {
  return store.entry(SECRET_SERVICE, name);
}

// The entry's text; nothing when the credential does not exist.
Result<std::optional<std::string>> read_entry(CredentialStore& store, std::string_view name) {
  auto entry = entry_in(store, name);
  if (!entry) return entry.failure();
  platform::CredentialText text = entry->get_text();
  // A missing credential is a normal absent value, not a failure; only the failed outcome carries
  // an error text.
  if (text.outcome == CredentialOutcome::missing) return std::optional<std::string>();
  if (text.outcome == CredentialOutcome::failed) return fail(std::move(text.text));
  return std::optional<std::string>(std::move(text.text));
}

// Deletes the entry; true when it existed.
Result<bool> delete_entry(CredentialStore& store, std::string_view name) {
  auto entry = entry_in(store, name);
  if (!entry) return entry.failure();
  platform::CredentialStatus status = entry->remove();
  if (status.outcome == CredentialOutcome::missing) return false;
  if (status.outcome == CredentialOutcome::failed) return fail(std::move(status.error));
  return true;
}

std::unique_ptr<CredentialStore>& installed() {
  static std::unique_ptr<CredentialStore> store;
  return store;
}

std::once_flag install_once;

Result<CredentialStore*> default_store() {
  init_credential_store();
  // The factory may leave the slot empty, so every use checks it after the one-time install.
  if (!installed()) return fail("no default credential store is installed");
  return installed().get();
}

}  // namespace

std::optional<std::uint64_t> parse_chunk_count(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    auto digit = static_cast<std::uint64_t>(c - '0');
    // The check comes before multiplying: value v and digit d fit only when v <= (max - d) / 10,
    // so "18446744073709551616" is rejected here.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::vector<std::string> split_secret(std::string_view value) {
  std::vector<std::string> chunks;
  std::size_t start = 0, count = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A scalar value starts at every byte that is not a continuation byte.
    if ((static_cast<unsigned char>(value[i]) & 0xC0) == 0x80) continue;
    // The cut happens when the 401st scalar start is reached, so continuation bytes stay with
    // their lead byte. Example: 401 ASCII letters give chunks of 400 and 1, and 400 letters give
    // one chunk.
    if (count == SECRET_CHUNK_CHARS) {
      chunks.emplace_back(value.substr(start, i - start));
      start = i;
      count = 0;
    }
    ++count;
  }
  // The last piece is always pushed, so the empty value still yields one empty chunk and a written
  // base count is never 0.
  chunks.emplace_back(value.substr(start));
  return chunks;
}

void init_credential_store() {
  std::call_once(install_once, [] { installed() = platform::make_user_credential_store(); });
}

Result<platform::CredentialEntry> secret_entry(std::string_view name) {
  auto store = default_store();
  if (!store) return store.failure();
  return entry_in(**store, name);
}

Result<std::optional<std::string>> read_secret(CredentialStore& store, std::string_view key) {
  auto base = read_entry(store, key);
  if (!base) return base.failure();
  // With no base entry the secret does not exist, even if stray chunk entries remain.
  if (!base->has_value()) return std::optional<std::string>();
  auto count = parse_chunk_count(**base);
  if (!count) return fail(corrupt);
  std::string text;
  for (std::uint64_t i = 0; i < *count; ++i) {
    auto chunk = read_entry(store, chunk_name(key, i));
    if (!chunk) return chunk.failure();
    // A count that reaches past the stored chunks means the base and the chunks disagree, so the
    // text is refused rather than returned short.
    if (!chunk->has_value()) return fail(corrupt);
    text += **chunk;
  }
  return std::optional<std::string>(std::move(text));
}

Status delete_secret(CredentialStore& store, std::string_view key) {
  auto base = read_entry(store, key);
  if (!base) return base.failure();
  if (base->has_value()) {
    // An unparsable count deletes no chunks, only the base, so a corrupt secret can still be
    // cleared.
    std::uint64_t count = parse_chunk_count(**base).value_or(0);
    for (std::uint64_t i = 0; i < count; ++i) {
      auto existed = delete_entry(store, chunk_name(key, i));
      if (!existed) return existed.failure();
      // Below the gap index a missing chunk is skipped; at or past it, the first missing one ends
      // the walk.
      if (!*existed && i >= delete_gap_index) break;
    }
  }
  // Deleting a base that is already gone is not an error, so deleting an absent secret succeeds.
  auto existed = delete_entry(store, key);
  if (!existed) return existed.failure();
  return {};
}

Status write_secret(CredentialStore& store, std::string_view key, std::string_view value) {
  // The old secret and all its chunks go first, so a new value with fewer chunks leaves no stale
  // chunk entries behind.
  if (Status deleted = delete_secret(store, key); !deleted) return deleted;
  std::vector<std::string> chunks = split_secret(value);
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    auto entry = entry_in(store, chunk_name(key, i));
    if (!entry) return entry.failure();
    platform::CredentialStatus status = entry->set_text(chunks[i]);
    if (status.outcome != CredentialOutcome::ok) return fail(std::move(status.error));
  }
  // The base entry last: until it exists the new secret reads as absent, so
  // a reader never sees a mixture and a write stopped half-way leaves none.
  auto base = entry_in(store, key);
  if (!base) return base.failure();
  platform::CredentialStatus status = base->set_text(std::to_string(chunks.size()));
  if (status.outcome != CredentialOutcome::ok) return fail(std::move(status.error));
  return {};
}

Result<std::optional<std::string>> read_secret(std::string_view key) {
  auto store = default_store();
  if (!store) return store.failure();
  return read_secret(**store, key);
}

Status write_secret(std::string_view key, std::string_view value) {
  auto store = default_store();
  if (!store) return store.failure();
  return write_secret(**store, key, value);
}

Status delete_secret(std::string_view key) {
  auto store = default_store();
  if (!store) return store.failure();
  return delete_secret(**store, key);
}

Result<nlohmann::json> secret_get(const std::string& key) {
  auto secret = read_secret(key);
  if (!secret) return secret.failure();
  if (!secret->has_value()) return nlohmann::json(nullptr);
  return nlohmann::json(std::move(**secret));
}

Result<nlohmann::json> secret_set(const std::string& key, const std::string& value) {
  if (Status written = write_secret(key, value); !written) return written.failure();
  return nlohmann::json(nullptr);
}

Result<nlohmann::json> secret_delete(const std::string& key) {
  if (Status deleted = delete_secret(key); !deleted) return deleted.failure();
  return nlohmann::json(nullptr);
}

}  // namespace tavelin::commands
