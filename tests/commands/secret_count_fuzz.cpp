// Any base text: the count parser agrees with a plain reading of "optional
// plus, then digits, below 2^64".
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "commands/secrets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto count = tavelin::commands::parse_chunk_count(text);
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  bool shape = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
  if (!shape) {
    if (count) std::abort();
    return 0;
  }
  std::string_view significant = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
  bool fits = significant.size() < 20 || (significant.size() == 20 && significant <= "18446744073709551615");
  if (fits != count.has_value()) std::abort();
  if (count && significant.size() < 20) {
    std::uint64_t value = 0;
    for (char c : significant) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value != *count) std::abort();
  }
  return 0;
}
