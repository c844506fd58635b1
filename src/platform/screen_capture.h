#pragma once
// The monitors of the desktop and their pixels, with the meaning of the
// Windows monitor and GDI functions: monitors in the order EnumDisplayMonitors
// gives them, each monitor's current display mode (EnumDisplaySettingsW), and
// its pixels as BitBlt + GetDIBits deliver them into a 32-bit top-down DIB.
// Failures carry the thread's last Win32 error, as GetLastError would give it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavelin::platform {

// An opaque monitor handle (HMONITOR), valid for the source that gave it.
using MonitorHandle = std::uint64_t;

// The four values of a monitor's current DEVMODEW that the capture uses.
struct DisplayMode {
  std::int32_t x = 0;  // dmPosition.x, virtual-desktop pixels
  std::int32_t y = 0;  // dmPosition.y
  std::uint32_t width = 0;   // dmPelsWidth, device pixels
  std::uint32_t height = 0;  // dmPelsHeight
};

// A Windows call failed; last_error is what GetLastError gave right after it
// (0 when the call set none).
struct WindowsError {
  std::uint32_t last_error = 0;
};

// GetDIBits returned 0: the copied bitmap could not be read back.
struct PixelsUnreadable {};

using MonitorList = std::variant<std::vector<MonitorHandle>, WindowsError>;
using DisplayModeResult = std::variant<DisplayMode, WindowsError>;
// Exactly width x height x 4 bytes, rows from the top, bytes blue, green, red,
// alpha per pixel (alpha as the screen gives it).
using PixelResult = std::variant<std::vector<std::uint8_t>, WindowsError, PixelsUnreadable>;

// Win32 codes the stand-ins report.
inline constexpr std::uint32_t kErrorInvalidHandle = 6;          // ERROR_INVALID_HANDLE
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;        // ERROR_NOT_ENOUGH_MEMORY
inline constexpr std::uint32_t kErrorInvalidParameter = 87;      // ERROR_INVALID_PARAMETER
inline constexpr std::uint32_t kErrorInvalidMonitorHandle = 1461;  // ERROR_INVALID_MONITOR_HANDLE

class ScreenSource {
 public:
  virtual ~ScreenSource() = default;
  // EnumDisplayMonitors over the whole virtual desktop.
  virtual MonitorList enumerate_monitors() = 0;
  // GetMonitorInfoW (for the device name), then EnumDisplaySettingsW with
  // ENUM_CURRENT_SETTINGS.
  virtual DisplayModeResult display_mode(MonitorHandle monitor) = 0;
  // BitBlt of the desktop window's rectangle at the mode's position and size
  // (SRCCOPY, no CAPTUREBLT) into a compatible bitmap, then GetDIBits.
  virtual PixelResult read_pixels(const DisplayMode& mode) = 0;
};

// The capture of this machine's desktop. Each call is self-contained, so one
// source may serve captures on several threads at once.
std::unique_ptr<ScreenSource> open_screen_source();

// FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM) for an HRESULT: the system's
// message as it stands (trailing line break included), or none when the
// system has no message for the code.
std::optional<std::string> system_message(std::uint32_t hresult);

}  // namespace tavelin::platform
