#pragma once
// The time text shared with the page: RFC 3339 in UTC with exactly three
// fraction digits and a trailing Z, e.g. 2023-11-14T22:13:20.123Z.

#include <cstdint>
#include <string>

namespace tavelin::activity {

// Instants before the epoch count too. A value whose year does not fit the
// four digits of the text is written as the epoch.
std::string format_utc_rfc3339_millis(std::int64_t unix_ms);

}  // namespace tavelin::activity
