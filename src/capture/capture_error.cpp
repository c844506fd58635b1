#include "capture/capture_error.h"

#include <fmt/format.h>

#include "platform/screen_capture.h"

namespace tavelin::capture {

CaptureError capture_error_new(std::string text) { return CaptureError{std::move(text)}; }

CaptureError capture_error_windows(std::uint32_t hresult) { return CaptureError{hresult}; }

std::uint32_t hresult_from_last_error(std::uint32_t last_error) {
  if (static_cast<std::int32_t>(last_error) <= 0) return last_error;
  return 0x80070000u | (last_error & 0xFFFFu);
}

std::string fmt_capture_error(const CaptureError& error) {
  if (const auto* text = std::get_if<std::string>(&error.cause)) return *text;
  const std::uint32_t code = std::get<std::uint32_t>(error.cause);
  std::string message = platform::system_message(code).value_or("");
  while (!message.empty() && (message.back() == ' ' || message.back() == '\t' || message.back() == '\r' ||
                              message.back() == '\n'))
    message.pop_back();
  if (message.empty()) return fmt::format("0x{:08X}", code);
  return fmt::format("{} (0x{:08X})", message, code);
}

}  // namespace tavelin::capture
