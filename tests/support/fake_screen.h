#pragma once
// An in-memory desktop for unit tests of the capture: monitors with fixed
// pixels, in a fixed enumeration order, with injectable Windows failures.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/screen_capture.h"

namespace tavelin::testing {

struct FakeMonitor {
  platform::DisplayMode mode;
  std::vector<std::uint8_t> bgra;  // mode.width x mode.height x 4, as the screen gives it
};

// A monitor of one colour, given as blue, green, red, alpha (the DIB order).
inline FakeMonitor solid_monitor(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height,
                                 std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a = 255) {
  FakeMonitor monitor{platform::DisplayMode{x, y, width, height}, {}};
  monitor.bgra.resize(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < monitor.bgra.size(); i += 4) {
    monitor.bgra[i] = b;
    monitor.bgra[i + 1] = g;
    monitor.bgra[i + 2] = r;
    monitor.bgra[i + 3] = a;
  }
  return monitor;
}

class FakeScreenSource : public platform::ScreenSource {
 public:
  std::vector<FakeMonitor> monitors;  // handle = index
  // EnumDisplayMonitors returns 0 with this last error.
  std::optional<std::uint32_t> enumerate_error;
  // By monitor index: the display-mode query or BitBlt fails with this last error.
  std::map<std::size_t, std::uint32_t> mode_errors;
  std::map<std::size_t, std::uint32_t> copy_errors;
  // By monitor index: GetDIBits returns 0.
  std::map<std::size_t, bool> unreadable;
  int pixel_reads = 0;

  platform::MonitorList enumerate_monitors() override {
    if (enumerate_error) return platform::WindowsError{*enumerate_error};
    std::vector<platform::MonitorHandle> handles;
    for (std::size_t i = 0; i < monitors.size(); ++i) handles.push_back(i);
    return handles;
  }

  platform::DisplayModeResult display_mode(platform::MonitorHandle monitor) override {
    if (monitor >= monitors.size()) return platform::WindowsError{platform::kErrorInvalidMonitorHandle};
    if (auto it = mode_errors.find(monitor); it != mode_errors.end()) return platform::WindowsError{it->second};
    return monitors[monitor].mode;
  }

  platform::PixelResult read_pixels(const platform::DisplayMode& mode) override {
    ++pixel_reads;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
      const platform::DisplayMode& m = monitors[i].mode;
      if (m.x != mode.x || m.y != mode.y || m.width != mode.width || m.height != mode.height) continue;
      if (auto it = copy_errors.find(i); it != copy_errors.end()) return platform::WindowsError{it->second};
      if (unreadable.count(i)) return platform::PixelsUnreadable{};
      return monitors[i].bgra;
    }
    return platform::WindowsError{platform::kErrorInvalidParameter};
  }
};

}  // namespace tavelin::testing
