/*
 * UTF-8 helpers built on ICU. to_lower_full lowers pure ASCII with a byte loop and sends anything
 * else through an ICU UnicodeString in the root locale. upper_first, trim_white_space and
 * first_scalars step through scalar values with ICU's U8 macros, which report an ill-formed
 * sequence as a negative code point.
 */
#include "foreground/unicode_text.h"

#include <algorithm>
#include <cstdint>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace tavelin::foreground {

namespace {

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string to_lower_full(std::string_view text) {
  // For pure ASCII only A to Z change and the length stays the same, the same result the root
  // locale gives.
  if (is_ascii(text)) {
    std::string lowered(text);
    for (char& c : lowered) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
  }
  icu::UnicodeString wide = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  wide.toLower(icu::Locale::getRoot());
  std::string lowered;
  wide.toUTF8String(lowered);
  return lowered;
}

std::string upper_first(std::string_view text) {
  if (text.empty()) return {};
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t end = 0;
  UChar32 first = 0;
  U8_NEXT(bytes, end, length, first);
  // An ill-formed first sequence becomes U+FFFD while the rest is appended unchanged; full
  // upper-casing may lengthen the first letter, so ßx gives SSx.
  if (first < 0) first = 0xFFFD;
  icu::UnicodeString upper(first);
  upper.toUpper(icu::Locale::getRoot());
  std::string result;
  upper.toUTF8String(result);
  result.append(text.substr(static_cast<std::size_t>(end)));
  return result;
}

std::string_view trim_white_space(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t begin = 0;
  while (begin < length) {
    int32_t next = begin;
    UChar32 c = 0;
    U8_NEXT(bytes, next, length, c);
    // Trimming stops at the first ill-formed sequence from either end, so such bytes are kept.
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    begin = next;
  }
  int32_t end = length;
  while (end > begin) {
    int32_t previous = end;
    UChar32 c = 0;
    // U8_PREV never steps back before begin, so the two scans cannot cross; an all-space text ends
    // with begin equal to end and gives an empty view.
    U8_PREV(bytes, begin, previous, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::string_view first_scalars(std::string_view text, std::size_t count) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t end = 0;
  // U8_FWD_1 moves past one whole scalar value or ill-formed sequence, so a cut never splits a
  // sequence: first_scalars of héllo with 2 gives hé, three bytes.
  for (std::size_t taken = 0; taken < count && end < length; ++taken) U8_FWD_1(bytes, end, length);
  return text.substr(0, static_cast<std::size_t>(end));
}

}  // namespace tavelin::foreground
