#pragma once
// The page's secrets, kept in the user's credential store. A secret with key
// K is stored as chunk entries K#0, K#1, ... of at most 400 characters
// (Unicode scalar values) each, and a base entry K holding the number of
// chunks in decimal, written last. Secrets written by one run are read by
// every later run: the layout must not change.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "platform/credential_store.h"

namespace tavelin::commands {

inline constexpr std::string_view SECRET_SERVICE = "com.tavelin.tracker";
inline constexpr std::size_t SECRET_CHUNK_CHARS = 400;

// The base entry's count: an optional "+", then one or more digits, nothing
// else, below 2 to the power 64.
std::optional<std::uint64_t> parse_chunk_count(std::string_view text);

// The value cut into chunks of 400 scalar values; the empty value is one
// empty chunk.
std::vector<std::string> split_secret(std::string_view value);

// Installs the process's credential store once; later calls do nothing.
// Thread-safe.
void init_credential_store();
// The entry for (SECRET_SERVICE, name) in the installed store.
Result<platform::CredentialEntry> secret_entry(std::string_view name);

// The operations, on a given store (tests) or on the installed one.
Result<std::optional<std::string>> read_secret(platform::CredentialStore& store, std::string_view key);
Status write_secret(platform::CredentialStore& store, std::string_view key, std::string_view value);
Status delete_secret(platform::CredentialStore& store, std::string_view key);
Result<std::optional<std::string>> read_secret(std::string_view key);
Status write_secret(std::string_view key, std::string_view value);
Status delete_secret(std::string_view key);

// The commands: the secret as a JSON string or null; null; null.
Result<nlohmann::json> secret_get(const std::string& key);
Result<nlohmann::json> secret_set(const std::string& key, const std::string& value);
Result<nlohmann::json> secret_delete(const std::string& key);

}  // namespace tavelin::commands
