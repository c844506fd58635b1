#pragma once
// The Windows build number, which decides whether screen pixels carry alpha.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/registry.h"

namespace tavelin::capture {

// An unsigned 32-bit decimal: an optional leading "+", then one or more
// digits and nothing else, without overflow.
std::optional<std::uint32_t> parse_build_number(std::string_view text);

// CurrentBuildNumber under HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion
// (REG_SZ, at most 2,048 UTF-16 units), up to its first NUL. Nothing when it
// cannot be read, is not valid UTF-16 or does not parse.
std::optional<std::uint32_t> windows_build_number(platform::Registry& registry);

// Whether screen pixels need the alpha fix: below build 9200, or unknown.
bool older_than_build_9200(platform::Registry& registry);

}  // namespace tavelin::capture
