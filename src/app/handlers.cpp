#include "app/handlers.h"

#include "commands/popover.h"
#include "commands/shared_values.h"

namespace tavelin::app {

using commands::Instant;

void on_tray_menu_event(shell::App& app, const shell::MenuEvent& event) {
  if (event.id == kQuitItem) app.exit(0);
}

void on_tray_icon_event(shell::App& app, const shell::TrayEvent& event) {
  if (event.kind != shell::TrayEvent::Kind::Click || event.button != shell::MouseButton::Left ||
      event.state != shell::ButtonState::Up)
    return;
  auto window = commands::main_window(app);
  if (!window) return;
  auto visible = window->is_visible();
  if (visible && *visible) {
    (void)window->hide();
    return;
  }
  bool show = true;
  if (auto last_hide = app.state<commands::LastHide>()) {
    auto held = last_hide->lock();
    if (!held.poisoned()) show = commands::reopen_allowed(*held, std::chrono::steady_clock::now());
  }
  // The lock is released before anything is shown.
  if (show) commands::show_popover(app);
}

void on_main_window_event(shell::App& app, const shell::WindowEvent& event) {
  if (event.kind != shell::WindowEvent::Kind::Focused || event.focused) return;
  auto hide_on_blur = app.state<commands::HideOnBlur>();
  if (!hide_on_blur || !hide_on_blur->on.load()) return;
  auto window = commands::main_window(app);
  if (!window) return;
  (void)window->hide();
  if (auto last_hide = app.state<commands::LastHide>()) {
    auto held = last_hide->lock();
    if (!held.poisoned()) *held = std::chrono::steady_clock::now();
  }
}

}  // namespace tavelin::app
