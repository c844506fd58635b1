// Screen capture on X11: XRandR monitors stand for the Windows monitors, and
// XGetImage of the root window at a monitor's rectangle stands for BitBlt +
// GetDIBits. Every call opens its own connection, so captures on several
// threads never share a Display.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "platform/screen_capture.h"

namespace tavelin::platform {
namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

struct ImageDestroyer {
  void operator()(XImage* image) const { XDestroyImage(image); }
};
using ImagePtr = std::unique_ptr<XImage, ImageDestroyer>;

struct MonitorsFreer {
  void operator()(XRRMonitorInfo* monitors) const { XRRFreeMonitors(monitors); }
};
using MonitorsPtr = std::unique_ptr<XRRMonitorInfo, MonitorsFreer>;

// Xlib's default error handler ends the process. Errors on the connections
// opened here are recorded for the calling thread instead; errors on any
// other connection (the GUI's) go to the handler that was there before.
thread_local Display* t_trapped_display = nullptr;
thread_local int t_trapped_error = 0;
XErrorHandler g_previous_handler = nullptr;

int trap_error(Display* display, XErrorEvent* event) {
  if (display == t_trapped_display) {
    t_trapped_error = event->error_code;
    return 0;
  }
  return g_previous_handler ? g_previous_handler(display, event) : 0;
}

DisplayPtr open_display() {
  static std::once_flag installed;
  std::call_once(installed, [] { g_previous_handler = XSetErrorHandler(trap_error); });
  DisplayPtr display(XOpenDisplay(nullptr));
  t_trapped_display = display.get();
  t_trapped_error = 0;
  return display;
}

bool has_randr_monitors(Display* display) {
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(display, &event_base, &error_base)) return false;
  if (!XRRQueryVersion(display, &major, &minor)) return false;
  return major > 1 || (major == 1 && minor >= 5);
}

// Without RandR 1.5 the root window is the one monitor; it gets handle 0.
constexpr MonitorHandle kWholeRoot = 0;

DisplayMode root_mode(Display* display) {
  Screen* screen = DefaultScreenOfDisplay(display);
  return DisplayMode{0, 0, static_cast<std::uint32_t>(WidthOfScreen(screen)),
                     static_cast<std::uint32_t>(HeightOfScreen(screen))};
}

std::uint8_t channel_from_mask(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1UL) == 0) ++shift;
  const unsigned long max = mask >> shift;
  const unsigned long value = (pixel & mask) >> shift;
  return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
}

class X11ScreenSource final : public ScreenSource {
 public:
  MonitorList enumerate_monitors() override {
    DisplayPtr display = open_display();
    if (!display) return WindowsError{kErrorInvalidHandle};
    if (!has_randr_monitors(display.get())) return std::vector<MonitorHandle>{kWholeRoot};
    int count = 0;
    MonitorsPtr monitors(XRRGetMonitors(display.get(), DefaultRootWindow(display.get()), True, &count));
    if (!monitors && count != 0) return WindowsError{kErrorInvalidHandle};
    std::vector<MonitorHandle> handles;
    for (int i = 0; i < count; ++i) handles.push_back(static_cast<MonitorHandle>(monitors.get()[i].name));
    return handles;
  }

  DisplayModeResult display_mode(MonitorHandle monitor) override {
    DisplayPtr display = open_display();
    if (!display) return WindowsError{kErrorInvalidHandle};
    if (!has_randr_monitors(display.get())) {
      if (monitor == kWholeRoot) return root_mode(display.get());
      return WindowsError{kErrorInvalidMonitorHandle};
    }
    int count = 0;
    MonitorsPtr monitors(XRRGetMonitors(display.get(), DefaultRootWindow(display.get()), True, &count));
    for (int i = 0; monitors && i < count; ++i) {
      const XRRMonitorInfo& info = monitors.get()[i];
      if (static_cast<MonitorHandle>(info.name) != monitor) continue;
      return DisplayMode{info.x, info.y, static_cast<std::uint32_t>(info.width),
                         static_cast<std::uint32_t>(info.height)};
    }
    // The monitor went away between enumeration and now.
    return WindowsError{kErrorInvalidMonitorHandle};
  }

  PixelResult read_pixels(const DisplayMode& mode) override {
    // GetDIBits of an empty bitmap copies no line, which is its failure.
    if (mode.width == 0 || mode.height == 0) return PixelsUnreadable{};
    DisplayPtr display = open_display();
    if (!display) return WindowsError{kErrorInvalidHandle};
    ImagePtr image(XGetImage(display.get(), DefaultRootWindow(display.get()), mode.x, mode.y, mode.width,
                             mode.height, AllPlanes, ZPixmap));
    XSync(display.get(), False);
    // A rectangle outside the root window (a monitor that moved meanwhile).
    if (!image || t_trapped_error != 0) return WindowsError{kErrorInvalidParameter};
    if (static_cast<std::uint32_t>(image->width) != mode.width ||
        static_cast<std::uint32_t>(image->height) != mode.height)
      return PixelsUnreadable{};

    std::vector<std::uint8_t> pixels;
    try {
      pixels.resize(static_cast<std::size_t>(mode.width) * mode.height * 4);
    } catch (const std::bad_alloc&) {
      return WindowsError{kErrorNotEnoughMemory};
    }
    const std::size_t row_bytes = static_cast<std::size_t>(mode.width) * 4;
    const bool own_alpha = image->depth == 32;
    if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xff0000 &&
        image->green_mask == 0xff00 && image->blue_mask == 0xff) {
      // The server's layout already is blue, green, red, pad per pixel.
      for (std::uint32_t row = 0; row < mode.height; ++row) {
        std::uint8_t* out = pixels.data() + row * row_bytes;
        std::memcpy(out, image->data + static_cast<std::size_t>(row) * image->bytes_per_line, row_bytes);
        // A 24-bit screen is opaque; its pad byte means nothing.
        if (!own_alpha)
          for (std::size_t i = 3; i < row_bytes; i += 4) out[i] = 255;
      }
      return pixels;
    }
    if (image->red_mask == 0 || image->green_mask == 0 || image->blue_mask == 0) return PixelsUnreadable{};
    const unsigned long alpha_mask =
        own_alpha ? ~(image->red_mask | image->green_mask | image->blue_mask) & 0xffffffffUL : 0;
    std::uint8_t* out = pixels.data();
    for (std::uint32_t row = 0; row < mode.height; ++row) {
      for (std::uint32_t col = 0; col < mode.width; ++col, out += 4) {
        const unsigned long pixel = XGetPixel(image.get(), static_cast<int>(col), static_cast<int>(row));
        out[0] = channel_from_mask(pixel, image->blue_mask);
        out[1] = channel_from_mask(pixel, image->green_mask);
        out[2] = channel_from_mask(pixel, image->red_mask);
        out[3] = alpha_mask ? channel_from_mask(pixel, alpha_mask) : 255;
      }
    }
    return pixels;
  }
};

}  // namespace

std::unique_ptr<ScreenSource> open_screen_source() { return std::make_unique<X11ScreenSource>(); }

std::optional<std::string> system_message(std::uint32_t hresult) {
  // The system's messages for the codes this machine's stand-ins can report.
  switch (hresult) {
    case 0x00000000: return "The operation completed successfully.\r\n";
    case 0x80004005: return "Unspecified error\r\n";
    case 0x80070005: return "Access is denied.\r\n";
    case 0x80070006: return "The handle is invalid.\r\n";
    case 0x80070008: return "Not enough memory resources are available to process this command.\r\n";
    case 0x80070057: return "The parameter is incorrect.\r\n";
    case 0x800705B5: return "Invalid monitor handle.\r\n";
    default: return std::nullopt;
  }
}

}  // namespace tavelin::platform
