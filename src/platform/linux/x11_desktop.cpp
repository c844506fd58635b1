// Input idleness and the foreground window on an X11 desktop, through XCB:
// its errors come back as values, so a window that closes between two
// queries is an ordinary failure and no process-wide Xlib error handler is
// involved.

#include <unistd.h>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <array>
#include <cstring>
#include <ctime>
#include <string_view>

#include <unicode/unistr.h>

#include "platform/foreground_window.h"
#include "platform/input_idle.h"

namespace tavelin::platform {

namespace {

constexpr std::int32_t kTitleUnits = 511;    // GetWindowTextW into 512 units
constexpr std::int32_t kImagePathUnits = 519;  // QueryFullProcessImageNameW into 520 units
constexpr std::uint32_t kTitleLongs = 4096;  // read at most 16 KiB of a title property

// Bytes to valid UTF-8 (U+FFFD for what is not), optionally cut at a number
// of UTF-16 units as the Windows call would cut it.
std::string repaired_utf8(std::string_view bytes, std::int32_t max_units, bool* too_long = nullptr) {
  icu::UnicodeString wide =
      icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<std::int32_t>(bytes.size())));
  if (too_long) *too_long = wide.length() > max_units;
  if (wide.length() > max_units) wide.truncate(max_units);
  std::string text;
  wide.toUTF8String(text);
  return text;
}

std::string latin1_to_utf8(std::string_view bytes) {
  icu::UnicodeString wide;
  for (char c : bytes) wide.append(static_cast<char16_t>(static_cast<unsigned char>(c)));
  if (wide.length() > kTitleUnits) wide.truncate(kTitleUnits);
  std::string text;
  wide.toUTF8String(text);
  return text;
}

// One XCB connection, opened on first use and again after it broke.
class XcbSession {
 public:
  XcbSession() = default;
  XcbSession(const XcbSession&) = delete;
  XcbSession& operator=(const XcbSession&) = delete;
  ~XcbSession() { disconnect(); }

  xcb_connection_t* connection() {
    if (connection_ && xcb_connection_has_error(connection_)) disconnect();
    if (!connection_) connect();
    return connection_;
  }
  xcb_window_t root() const { return root_; }
  xcb_atom_t atom(int index) const { return atoms_[index]; }
  bool has_screensaver() const { return has_screensaver_; }

  enum Atom { NetActiveWindow, NetWmPid, NetWmName, Utf8String, AtomCount };

 private:
  void connect() {
    int screen_number = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen_number);
    if (xcb_connection_has_error(connection)) {
      xcb_disconnect(connection);
      return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screen_number && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) {
      xcb_disconnect(connection);
      return;
    }
    root_ = screens.data->root;

    static constexpr std::array<const char*, AtomCount> kNames{"_NET_ACTIVE_WINDOW", "_NET_WM_PID",
                                                                "_NET_WM_NAME", "UTF8_STRING"};
    std::array<xcb_intern_atom_cookie_t, AtomCount> cookies{};
    for (int i = 0; i < AtomCount; ++i) {
      cookies[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(kNames[i])), kNames[i]);
    }
    for (int i = 0; i < AtomCount; ++i) {
      xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
      atoms_[i] = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
      free(reply);
    }
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_screensaver_id);
    has_screensaver_ = extension && extension->present;
    connection_ = connection;
  }

  void disconnect() {
    if (connection_) xcb_disconnect(connection_);
    connection_ = nullptr;
  }

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  std::array<xcb_atom_t, AtomCount> atoms_{};
  bool has_screensaver_ = false;
};

struct PropertyValue {
  xcb_atom_t type = XCB_ATOM_NONE;
  std::uint8_t format = 0;
  std::string bytes;
};

std::optional<PropertyValue> read_property(XcbSession& session, xcb_window_t window, xcb_atom_t property,
                                           xcb_atom_t type, std::uint32_t longs) {
  xcb_connection_t* connection = session.connection();
  if (!connection || property == XCB_ATOM_NONE) return std::nullopt;
  xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, property, type, 0, longs);
  xcb_generic_error_t* error = nullptr;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, &error);
  free(error);
  if (!reply) return std::nullopt;
  std::optional<PropertyValue> value;
  if (reply->type != XCB_ATOM_NONE) {
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply));
    const int length = xcb_get_property_value_length(reply);
    value = PropertyValue{reply->type, reply->format, std::string(data, static_cast<std::size_t>(length))};
  }
  free(reply);
  return value;
}

std::optional<std::uint32_t> read_cardinal(XcbSession& session, xcb_window_t window, xcb_atom_t property,
                                           xcb_atom_t type) {
  std::optional<PropertyValue> value = read_property(session, window, property, type, 1);
  if (!value || value->format != 32 || value->bytes.size() < 4) return std::nullopt;
  std::uint32_t number = 0;
  std::memcpy(&number, value->bytes.data(), 4);
  return number;
}

std::uint32_t monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000u;
  return static_cast<std::uint32_t>(ms);  // wraps like GetTickCount
}

std::optional<std::string> read_link(const std::string& path) {
  std::string target(4096, '\0');
  const ssize_t length = readlink(path.c_str(), target.data(), target.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
  target.resize(static_cast<std::size_t>(length));
  return target;
}

class X11InputIdle final : public InputIdle {
 public:
  std::optional<std::uint32_t> last_input_tick() override {
    xcb_connection_t* connection = session_.connection();
    if (!connection || !session_.has_screensaver()) return std::nullopt;
    xcb_screensaver_query_info_cookie_t cookie = xcb_screensaver_query_info(connection, session_.root());
    xcb_generic_error_t* error = nullptr;
    xcb_screensaver_query_info_reply_t* reply = xcb_screensaver_query_info_reply(connection, cookie, &error);
    free(error);
    if (!reply) return std::nullopt;
    const std::uint32_t idle_ms = reply->ms_since_user_input;
    free(reply);
    return tick_count() - idle_ms;
  }

  std::uint32_t tick_count() override { return monotonic_ms(); }

  // FIXME: the lock screen is not observable on this desktop.
  bool input_desktop_open() override { return true; }

 private:
  XcbSession session_;
};

class X11ForegroundWindows final : public ForegroundWindows {
 public:
  std::optional<WindowHandle> foreground_window() override {
    if (!session_.connection()) return std::nullopt;
    std::optional<std::uint32_t> window =
        read_cardinal(session_, session_.root(), session_.atom(XcbSession::NetActiveWindow), XCB_ATOM_WINDOW);
    if (!window || *window == XCB_WINDOW_NONE) return std::nullopt;
    return *window;
  }

  std::uint32_t window_process_id(WindowHandle window) override {
    return read_cardinal(session_, static_cast<xcb_window_t>(window), session_.atom(XcbSession::NetWmPid),
                         XCB_ATOM_CARDINAL)
        .value_or(0);
  }

  std::optional<std::string> process_image_path(std::uint32_t process_id) override {
    if (process_id == 0) return std::nullopt;
    std::optional<std::string> path = read_link("/proc/" + std::to_string(process_id) + "/exe");
    if (!path) return std::nullopt;
    bool too_long = false;
    std::string text = repaired_utf8(*path, kImagePathUnits, &too_long);
    if (too_long) return std::nullopt;
    return text;
  }

  std::string window_title(WindowHandle window) override {
    const auto id = static_cast<xcb_window_t>(window);
    std::optional<PropertyValue> name = read_property(session_, id, session_.atom(XcbSession::NetWmName),
                                                      session_.atom(XcbSession::Utf8String), kTitleLongs);
    if (name && name->format == 8) return repaired_utf8(name->bytes, kTitleUnits);
    name = read_property(session_, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, kTitleLongs);
    if (name && name->format == 8) return latin1_to_utf8(name->bytes);
    return {};
  }

 private:
  XcbSession session_;
};

}  // namespace

std::unique_ptr<InputIdle> open_input_idle() { return std::make_unique<X11InputIdle>(); }

std::unique_ptr<ForegroundWindows> open_foreground_windows() { return std::make_unique<X11ForegroundWindows>(); }

std::optional<std::string> current_executable_path() {
  std::optional<std::string> path = read_link("/proc/self/exe");
  if (!path) return std::nullopt;
  return repaired_utf8(*path, 32767);
}

}  // namespace tavelin::platform
