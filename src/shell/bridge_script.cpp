#include "shell/bridge_script.h"

#include <nlohmann/json.hpp>

namespace tavelin::shell {

extern const char* const kBridgeScriptSource;  // bridge.js, inlined by the build

namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

std::string bridge_script(std::string_view key) {
  std::string script = kBridgeScriptSource;
  replace_all(script, "@BRIDGE_KEY@", key);
  replace_all(script, "@BRIDGE_HANDLER@", kBridgeHandler);
  return script;
}

std::string ok_envelope(std::string_view json_value) {
  // The value travels as its text and is parsed in the page: WebKit's own
  // conversion of reply objects does not keep their keys' order.
  return nlohmann::json{{"json", std::string(json_value)}}.dump(-1, ' ', false,
                                                                nlohmann::json::error_handler_t::replace);
}

std::string error_envelope(std::string_view text) {
  return nlohmann::json{{"error", std::string(text)}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string bytes_envelope(std::string_view address) {
  return nlohmann::json{{"bytes", std::string(address)}}.dump();
}

bool same_key(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace tavelin::shell
