/*
 * Implements the in-memory shell. Windows, trays and the app keep their state and call counts in
 * public fields, and each operation that can fail first checks its optional failure text; when
 * that text is set, the operation fails with it and leaves the state as it was. FakeApp looks
 * windows and trays up by label or id in the order they were added, and answers monitor questions
 * from its monitors list. make_request connects a FakeReply to a fresh Answer, so a test can read
 * what a command sent. The two context builders give the configurations the tests start from.
 */
#include "shell/fake_shell.h"

#include <cmath>
#include <cstdlib>

namespace tavelin::testing {

namespace {

// Turns an injected failure text into a failed Result; otherwise it wraps the value.
template <class T>
Result<T> or_fail(const std::optional<std::string>& failure, T value) {
  if (failure) return fail(*failure);
  return value;
}

}  // namespace

Status FakeWindow::show() {
  // The counter is raised before the failure check, so failed calls are counted too.
  ++show_calls;
  if (fail_show) return fail(*fail_show);
  visible = true;
  return {};
}

Status FakeWindow::hide() {
  ++hide_calls;
  if (fail_hide) return fail(*fail_hide);
  visible = false;
  return {};
}

Status FakeWindow::set_focus() {
  ++focus_calls;
  return {};
}

Result<bool> FakeWindow::is_visible() { return or_fail(fail_visible, visible); }

Result<shell::PhysicalSize> FakeWindow::outer_size() {
  // Logical size times scale, rounded: 360 x 640 at scale 1.5 gives 540 x 960.
  return or_fail(fail_outer_size, shell::PhysicalSize{static_cast<std::uint32_t>(std::lround(size.width * scale)),
                                                      static_cast<std::uint32_t>(std::lround(size.height * scale))});
}

Status FakeWindow::set_size(shell::LogicalSize requested) {
  if (fail_size) return fail(*fail_size);
  size = requested;
  return {};
}

Status FakeWindow::set_position(shell::PhysicalPosition requested) {
  if (fail_position) return fail(*fail_position);
  position = requested;
  return {};
}

Result<std::optional<shell::Monitor>> FakeWindow::current_monitor() { return or_fail(fail_monitor, monitor); }

void FakeWindow::emit(const shell::WindowEvent& event) {
  // Iterates over a copy, so a handler that calls on_event during emit does not break the loop; a
  // handler added that way sees only later events.
  auto snapshot = handlers;
  for (auto& handler : snapshot) handler(event);
}

Status FakeTray::set_icon(const shell::Image& icon) {
  if (fail_icon) return fail(*fail_icon);
  options.icon = icon;
  return {};
}

Status FakeTray::set_tooltip(const std::string& text) {
  if (fail_tooltip) return fail(*fail_tooltip);
  options.tooltip = text;
  return {};
}

FakeApp::FakeApp() : FakeApp(test_context()) {}

FakeApp::FakeApp(config::Context context) : shell::App(std::move(context)) {}

std::shared_ptr<shell::Window> FakeApp::window(std::string_view label) {
  // Returns the first window with that label, or nullptr when there is none.
  for (auto& window : windows)
    if (window->label() == label) return window;
  return nullptr;
}

std::shared_ptr<FakeWindow> FakeApp::add_window(const std::string& label) {
  auto window = std::make_shared<FakeWindow>(label);
  windows.push_back(window);
  return window;
}

Result<std::shared_ptr<shell::TrayIcon>> FakeApp::create_tray_icon(shell::TrayIconOptions options) {
  // An injected failure leaves trays unchanged.
  if (fail_tray) return fail(*fail_tray);
  auto tray = std::make_shared<FakeTray>(std::move(options));
  trays.push_back(tray);
  return std::shared_ptr<shell::TrayIcon>(tray);
}

std::shared_ptr<shell::TrayIcon> FakeApp::tray_by_id(std::string_view id) { return fake_tray(std::string(id)); }

std::shared_ptr<FakeTray> FakeApp::fake_tray(const std::string& id) {
  for (auto& tray : trays)
    if (tray->id() == id) return tray;
  return nullptr;
}

Result<shell::Image> FakeApp::decode_png(std::span<const std::uint8_t> png) {
  if (fail_decode) return fail(*fail_decode);
  // Enough of PNG for tests: the signature and the IHDR chunk's size.
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // 24 bytes cover the 8-byte signature, the chunk length, the type, and the width and height at
  // offsets 16 and 20.
  if (png.size() < 24 || !std::equal(std::begin(kSignature), std::end(kSignature), png.begin()))
    return fail("not a PNG image");
  // Reads a big-endian 32-bit number starting at the given offset.
  auto be32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(png[at]) << 24 | static_cast<std::uint32_t>(png[at + 1]) << 16 |
           static_cast<std::uint32_t>(png[at + 2]) << 8 | png[at + 3];
  };
  shell::Image image;
  image.width = be32(16);
  image.height = be32(20);
  // Every pixel byte is png.size() % 251, e.g. a 300-byte file fills with 49.
  image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, png.size() % 251);
  return image;
}

Result<shell::CursorPosition> FakeApp::cursor_position() {
  if (!cursor) return fail("the pointer cannot be read");
  return *cursor;
}

std::optional<shell::Monitor> FakeApp::monitor_from_point(std::int32_t x, std::int32_t y) {
  // Returns the first monitor whose bounds contain the point, so where monitors overlap, the list
  // order decides.
  for (auto& monitor : monitors)
    if (monitor.bounds.contains(x, y)) return monitor;
  return std::nullopt;
}

std::optional<shell::Monitor> FakeApp::primary_monitor() {
  if (monitors.empty()) return std::nullopt;
  return monitors.front();
}

// Tests that use FakeApp must not enter the event loop; calling run() aborts.
void FakeApp::run() { std::abort(); }

shell::Request make_request(shell::App& app, std::string name, shell::Arguments arguments,
                            std::shared_ptr<Answer>& answer) {
  answer = std::make_shared<Answer>();
  shell::Request request;
  request.name = std::move(name);
  request.arguments = std::move(arguments);
  // Every request made here comes from the window "main".
  request.window = "main";
  request.app = &app;
  // The reply and the caller share the Answer, so it stays readable after the request is gone.
  request.reply = std::make_unique<FakeReply>(answer);
  return request;
}

config::Context test_context() {
  config::Context context;
  context.identifier = "com.tavelin.tracker";
  context.product_name = "Tavelin";
  config::WindowConfig main;
  main.label = "main";
  main.url = "index.html";
  main.width = 360;
  main.height = 640;
  context.windows.push_back(main);
  return context;
}

config::Context test_context_for_desktop() {
  // The program's generated configuration, with its assets cleared so that a test supplies its
  // own, as the bridge test does with its page.
  config::Context context = config::generated_context();
  context.assets = {};
  return context;
}

shell::Monitor monitor_at(shell::Rect bounds, shell::Rect work, double scale) {
  shell::Monitor monitor;
  monitor.bounds = bounds;
  monitor.work_area = work;
  monitor.scale_factor = scale;
  return monitor;
}

}  // namespace tavelin::testing
