#pragma once
// The page side of the command bridge, and the wire between it and the
// backend: the message the page posts and the reply envelope it reads.

#include <string>
#include <string_view>

namespace tavelin::shell {

// The name of the script message handler the page posts to.
inline constexpr std::string_view kBridgeHandler = "tavelin_ipc";
// Path prefix under the app's scheme where raw reply bytes are fetched once.
inline constexpr std::string_view kReplyBytesPath = "/__tavelin__/reply/";

// The script that defines window.__TAVELIN__, carrying the bridge key.
std::string bridge_script(std::string_view key);

// Reply envelopes: {"json": value as text}, {"error": text}, {"bytes": address}.
std::string ok_envelope(std::string_view json_value);
std::string error_envelope(std::string_view text);
std::string bytes_envelope(std::string_view address);

// Compares two keys in time independent of where they differ.
bool same_key(std::string_view a, std::string_view b);

}  // namespace tavelin::shell
