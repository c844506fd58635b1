#pragma once
// The capture's own error: a message, or a Windows code (HRESULT) whose text
// is the system's message followed by the code.

#include <cstdint>
#include <string>
#include <variant>

namespace tavelin::capture {

struct CaptureError {
  std::variant<std::string, std::uint32_t> cause;
};

CaptureError capture_error_new(std::string text);
CaptureError capture_error_windows(std::uint32_t hresult);

// HRESULT_FROM_WIN32 of a thread's last error: 0x8007xxxx for a positive
// code, the value itself otherwise (0 is the success code).
std::uint32_t hresult_from_last_error(std::uint32_t last_error);

// "Access is denied. (0x80070005)"; the code alone when the system has no
// message for it.
std::string fmt_capture_error(const CaptureError& error);

}  // namespace tavelin::capture
