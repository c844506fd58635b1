#pragma once
// The few Unicode operations classification needs, over UTF-8 text: full
// case mapping (which may change the length) and counting in scalar values.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavelin::foreground {

// Full lower-casing, locale independent. Invalid UTF-8 becomes U+FFFD.
std::string to_lower_full(std::string_view text);

// The first scalar value replaced by its full upper-case form; the rest kept.
std::string upper_first(std::string_view text);

// Without Unicode White_Space at both ends.
std::string_view trim_white_space(std::string_view text);

// The longest prefix of at most `count` scalar values.
std::string_view first_scalars(std::string_view text, std::size_t count);

}  // namespace tavelin::foreground
