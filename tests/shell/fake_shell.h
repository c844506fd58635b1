#pragma once
// An in-memory shell for unit tests of the program's logic: windows, tray
// icons and monitors that record what was asked of them, with failure
// injection, and a reply that keeps the answer.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/app.h"

namespace tavelin::testing {

class FakeWindow : public shell::Window {
 public:
  explicit FakeWindow(std::string label) : label_(std::move(label)) {}

  const std::string& label() const override { return label_; }
  Status show() override;
  Status hide() override;
  Status set_focus() override;
  Result<bool> is_visible() override;
  Result<shell::PhysicalSize> outer_size() override;
  Status set_size(shell::LogicalSize size) override;
  Status set_position(shell::PhysicalPosition position) override;
  Result<std::optional<shell::Monitor>> current_monitor() override;
  void on_event(shell::WindowEventHandler handler) override { handlers.push_back(std::move(handler)); }
  void emit(const shell::WindowEvent& event);

  // State and what was asked.
  bool visible = false;
  double scale = 1.0;  // physical size = logical size x scale
  shell::LogicalSize size{360, 640};
  std::optional<shell::PhysicalPosition> position;
  std::optional<shell::Monitor> monitor;  // the monitor the window is on
  int show_calls = 0, hide_calls = 0, focus_calls = 0;
  std::vector<shell::WindowEventHandler> handlers;

  // Failure injection: the text each operation fails with.
  std::optional<std::string> fail_visible, fail_size, fail_outer_size, fail_monitor, fail_hide, fail_show,
      fail_position;

 private:
  std::string label_;
};

class FakeTray : public shell::TrayIcon {
 public:
  explicit FakeTray(shell::TrayIconOptions options) : options(std::move(options)) {}
  const std::string& id() const override { return options.id; }
  Status set_icon(const shell::Image& icon) override;
  Status set_tooltip(const std::string& text) override;

  shell::TrayIconOptions options;  // icon and tooltip follow the setters
  std::optional<std::string> fail_icon, fail_tooltip;
};

class FakeApp : public shell::App {
 public:
  FakeApp();
  explicit FakeApp(config::Context context);

  std::shared_ptr<shell::Window> window(std::string_view label) override;
  Result<std::shared_ptr<shell::TrayIcon>> create_tray_icon(shell::TrayIconOptions options) override;
  std::shared_ptr<shell::TrayIcon> tray_by_id(std::string_view id) override;
  Result<shell::Image> decode_png(std::span<const std::uint8_t> png) override;
  Result<shell::CursorPosition> cursor_position() override;
  std::optional<shell::Monitor> monitor_from_point(std::int32_t x, std::int32_t y) override;
  std::optional<shell::Monitor> primary_monitor() override;
  void run_on_main_thread(std::function<void()> task) override { task(); }
  void exit(int code) override { exit_codes.push_back(code); }
  [[noreturn]] void run() override;

  std::shared_ptr<FakeWindow> add_window(const std::string& label);
  std::shared_ptr<FakeTray> fake_tray(const std::string& id);
  void add_service(shell::Service service) { services_.push_back(std::move(service)); }
  using shell::App::deliver_run_event;

  std::vector<std::shared_ptr<FakeWindow>> windows;
  std::vector<std::shared_ptr<FakeTray>> trays;
  std::vector<shell::Monitor> monitors;  // the first is the primary
  std::optional<shell::CursorPosition> cursor;  // none: reading it fails
  std::vector<int> exit_codes;
  int trays_removed = 0;
  std::optional<std::string> fail_tray, fail_decode;

 protected:
  void remove_tray_icons() override { ++trays_removed; }
};

// The answer a command gave.
struct Answer {
  enum class Kind { None, Json, Bytes, Error } kind = Kind::None;
  std::string text;  // JSON text or error text
  std::vector<std::uint8_t> bytes;
  int count = 0;  // how many answers were attempted after the first
};

class FakeReply : public shell::Reply {
 public:
  explicit FakeReply(std::shared_ptr<Answer> answer) : answer_(std::move(answer)) {}
  ~FakeReply() override { settle_if_dropped(); }

 protected:
  void send_json(std::string text) override { set(Answer::Kind::Json, std::move(text)); }
  void send_bytes(std::vector<std::uint8_t> data) override {
    set(Answer::Kind::Bytes, "");
    answer_->bytes = std::move(data);
  }
  void send_error(std::string text) override { set(Answer::Kind::Error, std::move(text)); }

 private:
  void set(Answer::Kind kind, std::string text) {
    answer_->kind = kind;
    answer_->text = std::move(text);
    ++answer_->count;
  }
  std::shared_ptr<Answer> answer_;
};

// A request with a recording reply.
shell::Request make_request(shell::App& app, std::string name, shell::Arguments arguments,
                            std::shared_ptr<Answer>& answer);

// A minimal configuration with the window "main" and no assets.
config::Context test_context();
// The window "main" as the program defines it (hidden, 360 x 640), no assets.
config::Context test_context_for_desktop();

// A monitor at the rectangle with its work area and scale.
shell::Monitor monitor_at(shell::Rect bounds, shell::Rect work, double scale);

}  // namespace tavelin::testing
