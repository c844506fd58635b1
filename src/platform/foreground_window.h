#pragma once
// The foreground window, its process and its title, with the meaning of
// GetForegroundWindow, GetWindowThreadProcessId, OpenProcess with
// QueryFullProcessImageNameW, and GetWindowTextW. Texts are UTF-8 with
// invalid units replaced by U+FFFD. Used from one thread at a time.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tavelin::platform {

// An HWND; never 0 for a real window.
using WindowHandle = std::uint64_t;

class ForegroundWindows {
 public:
  virtual ~ForegroundWindows() = default;

  virtual std::optional<WindowHandle> foreground_window() = 0;

  // 0 when the window is gone or names no process.
  virtual std::uint32_t window_process_id(WindowHandle window) = 0;

  // The full path of the process's executable; nothing when the process
  // cannot be opened or its path does not fit 520 UTF-16 units.
  virtual std::optional<std::string> process_image_path(std::uint32_t process_id) = 0;

  // At most 511 UTF-16 units of the title; empty when it cannot be read.
  virtual std::string window_title(WindowHandle window) = 0;
};

// Here: EWMH _NET_ACTIVE_WINDOW, _NET_WM_PID with /proc/PID/exe, and
// _NET_WM_NAME (else WM_NAME) of $DISPLAY. Without a display every query
// fails (and the connection is tried again on the next call).
std::unique_ptr<ForegroundWindows> open_foreground_windows();

// The running executable's full path (GetModuleFileNameW), if known.
std::optional<std::string> current_executable_path();

}  // namespace tavelin::platform
