#include "commands/arguments.h"

#include <limits>

#include <fmt/format.h>

namespace tavelin::commands {

namespace {

std::string shortened(std::string text) {
  constexpr std::size_t kLimit = 40;
  if (text.size() <= kLimit) return text;
  // Cut on a character boundary so the text stays valid UTF-8.
  std::size_t cut = kLimit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text + "...";
}

std::string dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string describe_json(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return value.get<bool>() ? "the flag true" : "the flag false";
    case nlohmann::json::value_t::string: return "the string " + shortened(dump(value));
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "the integer " + dump(value);
    case nlohmann::json::value_t::number_float: return "the number " + dump(value);
    case nlohmann::json::value_t::array: return "an array";
    case nlohmann::json::value_t::object: return "an object";
    default: return "a value of no JSON kind";
  }
}

void Call::reject(std::string_view key, const std::string& reason) {
  reply().error(shell::rejection_text(request_.name, std::string(key), reason));
}

const nlohmann::json* Call::field(std::string_view key) {
  if (answered()) return nullptr;
  if (std::holds_alternative<shell::RawBytes>(request_.arguments)) {
    reject(key, "the arguments are raw bytes, not a JSON object");
    return nullptr;
  }
  const auto& arguments = std::get<nlohmann::json>(request_.arguments);
  if (!arguments.is_object()) {
    reject(key, "the arguments are " + describe_json(arguments) + ", not a JSON object");
    return nullptr;
  }
  auto found = arguments.find(key);
  if (found == arguments.end()) {
    reject(key, fmt::format("missing required key {}", key));
    return nullptr;
  }
  return &*found;
}

std::optional<std::string> Call::text(std::string_view key) {
  const auto* value = field(key);
  if (!value) return std::nullopt;
  if (!value->is_string()) {
    reject(key, "expected a string, found " + describe_json(*value));
    return std::nullopt;
  }
  return value->get<std::string>();
}

std::optional<bool> Call::flag(std::string_view key) {
  const auto* value = field(key);
  if (!value) return std::nullopt;
  if (!value->is_boolean()) {
    reject(key, "expected true or false, found " + describe_json(*value));
    return std::nullopt;
  }
  return value->get<bool>();
}

std::optional<std::uint32_t> Call::whole(std::string_view key) {
  const auto* value = field(key);
  if (!value) return std::nullopt;
  constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
  if (value->is_number_unsigned() && value->get<std::uint64_t>() <= kMax)
    return static_cast<std::uint32_t>(value->get<std::uint64_t>());
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0 &&
      static_cast<std::uint64_t>(value->get<std::int64_t>()) <= kMax)
    return static_cast<std::uint32_t>(value->get<std::int64_t>());
  reject(key, "expected a whole number from 0 to 4294967295, found " + describe_json(*value));
  return std::nullopt;
}

std::optional<double> Call::number(std::string_view key) {
  const auto* value = field(key);
  if (!value) return std::nullopt;
  if (!value->is_number()) {
    reject(key, "expected a number, found " + describe_json(*value));
    return std::nullopt;
  }
  return value->get<double>();
}

void Call::reply_value(const nlohmann::json& value) { reply().json(dump(value)); }

void Call::reply_status(const Status& status) {
  if (status) reply_null();
  else reply_error(status.error());
}

}  // namespace tavelin::commands
