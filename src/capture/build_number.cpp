#include "capture/build_number.h"

#include <string>

#include "capture/canvas.h"

namespace tavelin::capture {

std::optional<std::uint32_t> parse_build_number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<std::uint32_t> windows_build_number(platform::Registry& registry) {
  constexpr std::uint32_t kBufferUnits = 2048;
  platform::RegValue value;
  const platform::RegStatus status = platform::get_value(
      registry, platform::Hive::local_machine, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
      u"CurrentBuildNumber", platform::value_filter::sz, kBufferUnits * 2, value);
  if (status != platform::win32::success) return std::nullopt;
  std::u16string units;
  for (std::size_t i = 0; i + 1 < value.data.size(); i += 2) {
    const char16_t unit = static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8));
    if (unit == 0) break;
    units.push_back(unit);
  }
  const std::optional<std::string> text = platform::utf8_from_utf16(units);
  if (!text) return std::nullopt;
  return parse_build_number(*text);
}

bool older_than_build_9200(platform::Registry& registry) {
  const std::optional<std::uint32_t> build = windows_build_number(registry);
  return !build || *build < kAlphaKeptFromBuild;
}

}  // namespace tavelin::capture
