#include "common/os_error.h"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace tavelin {

std::string os_error_text(int code) {
  std::string message = std::generic_category().message(code);
  while (!message.empty() && (message.back() == ' ' || message.back() == '\n' || message.back() == '\r' ||
                              message.back() == '\t'))
    message.pop_back();
  return fmt::format("{} (os error {})", message, code);
}

std::string os_error_text(const std::error_code& error) {
  if (error.category() == std::generic_category() || error.category() == std::system_category())
    return os_error_text(error.value());
  return fmt::format("{} (os error {})", error.message(), error.value());
}

std::string last_os_error_text() { return os_error_text(errno); }

}  // namespace tavelin
