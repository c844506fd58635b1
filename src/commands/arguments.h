#pragma once
// One command call as the dispatcher handles it: arguments decoded by key
// and kind, in the order the command asks for them, and the reply. The
// first argument that cannot be decoded answers the page with the shell's
// rejection; the getters then give nothing and the command stops.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "shell/app.h"
#include "shell/command.h"

namespace tavelin::commands {

class Call {
 public:
  explicit Call(shell::Request& request) : request_(request) {}

  const std::string& name() const { return request_.name; }
  shell::App& app() { return *request_.app; }

  std::optional<std::string> text(std::string_view key);
  std::optional<bool> flag(std::string_view key);
  // A JSON integer from 0 to 4294967295.
  std::optional<std::uint32_t> whole(std::string_view key);
  // Any JSON number, as a 64-bit float.
  std::optional<double> number(std::string_view key);
  // A shared value of the shell; nothing is read from the arguments.
  template <class T>
  std::shared_ptr<T> state(std::string_view key) {
    if (answered()) return nullptr;
    auto value = request_.app->state<T>();
    if (!value) reject(key, "the shared value it names is not under the shell's management");
    return value;
  }

  void reply_null() { reply().json("null"); }
  void reply_json(std::string text) { reply().json(std::move(text)); }
  void reply_value(const nlohmann::json& value);
  void reply_bytes(std::vector<std::uint8_t> data) { reply().bytes(std::move(data)); }
  void reply_error(std::string text) { reply().error(std::move(text)); }
  // null on success, else the failure's text.
  void reply_status(const Status& status);

  bool answered() const { return !request_.reply || request_.reply->answered(); }

 private:
  shell::Reply& reply() { return *request_.reply; }
  const nlohmann::json* field(std::string_view key);
  void reject(std::string_view key, const std::string& reason);

  shell::Request& request_;
};

// How a JSON value is named in a rejection: its kind and a short form of it.
std::string describe_json(const nlohmann::json& value);

}  // namespace tavelin::commands
