#pragma once
// The text of an operating-system error as the page receives it: the
// system's message with trailing blanks removed, then " (os error N)".

#include <string>
#include <system_error>

namespace tavelin {

std::string os_error_text(int code);
std::string os_error_text(const std::error_code& error);
// The text for the calling thread's current errno.
std::string last_os_error_text();

}  // namespace tavelin
