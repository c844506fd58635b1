/*
 * Places and sizes the "main" popover window at the bottom-right of a monitor's work area.
 * show_popover positions it near the pointer before showing and focusing it. fit_popover resizes
 * it to a fixed width and a clamped height, then repositions it on the monitor it is already on.
 * The position arithmetic is in physical pixels, with 64-bit intermediates clamped to 32 bits, and
 * any failed window or monitor lookup simply stops the placement.
 */
#include "commands/popover.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavelin::commands {

std::int32_t saturating_i32(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kMin = static_cast<double>(std::numeric_limits<std::int32_t>::min());
  constexpr double kMax = static_cast<double>(std::numeric_limits<std::int32_t>::max());
  if (value <= kMin) return std::numeric_limits<std::int32_t>::min();
  if (value >= kMax) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::trunc(value));
}

// Example: at scale 1.5 the margin is 18 physical pixels; at 1.25 it is 15.
std::int32_t popover_margin(double scale_factor) { return saturating_i32(scale_factor * kPopoverMargin); }

namespace {

// 32-bit results of 32-bit operands, computed wide so that absurd monitor
// or window sizes clamp instead of overflowing.
std::int32_t clamp_i32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

std::int32_t corner(std::int32_t start, std::int32_t length, std::uint32_t window, std::int32_t margin) {
  // Example: a work area with left 0 and width 1920, a window 360 wide and a margin of 12 give
  // 1920 - 372 = 1548.
  std::int64_t edge = static_cast<std::int64_t>(start) + length - (static_cast<std::int64_t>(window) + margin);
  // A window wider than the area would give an edge before start; max pins it to the area's left
  // or top edge instead.
  return std::max(start, clamp_i32(edge));
}

}  // namespace

shell::PhysicalPosition popover_position(const shell::Rect& work, shell::PhysicalSize outer, std::int32_t margin) {
  return {corner(work.left, work.width, outer.width, margin), corner(work.top, work.height, outer.height, margin)};
}

double popover_height(double requested) { return std::clamp(requested, kPopoverMinHeight, kPopoverMaxHeight); }

bool reopen_allowed(const std::optional<Instant>& last_hide, Instant now) {
  if (!last_hide) return true;
  // A clock reading earlier than the recorded hide counts as zero elapsed, so it blocks reopening
  // rather than wrapping around.
  auto elapsed = now > *last_hide ? now - *last_hide : Instant::duration::zero();
  return elapsed >= kReopenGuard;
}

std::shared_ptr<shell::Window> main_window(shell::App& app) { return app.window(kMainWindow); }

std::optional<shell::Monitor> choose_monitor(shell::App& app, shell::Window& window, Placement placement) {
  if (placement == Placement::NearCursor) {
    if (auto cursor = app.cursor_position()) {
      if (auto monitor = app.monitor_from_point(saturating_i32(cursor->x), saturating_i32(cursor->y))) return monitor;
    }
  }
  // The first test is whether the query succeeded, the second whether the window is on any monitor
  // at all.
  if (auto current = window.current_monitor(); current && *current) return **current;
  return app.primary_monitor();
}

void position_popover(shell::App& app, Placement placement) {
  auto window = main_window(app);
  if (!window) return;
  auto monitor = choose_monitor(app, *window, placement);
  if (!monitor) return;
  auto outer = window->outer_size();
  if (!outer) return;
  auto position = popover_position(monitor->work_area, *outer, popover_margin(monitor->scale_factor));
  (void)window->set_position(position);
}

void show_popover(shell::App& app) {
  auto window = main_window(app);
  if (!window) return;
  position_popover(app, Placement::NearCursor);
  (void)window->show();
  (void)window->set_focus();
}

Status fit_popover(shell::App& app, double height) {
  auto window = main_window(app);
  if (!window) return fail("no_window");
  auto resized = window->set_size({kPopoverWidth, popover_height(height)});
  if (!resized) return resized;
  position_popover(app, Placement::KeepMonitor);
  return {};
}

void hide_popover(shell::App& app) {
  if (auto window = main_window(app)) (void)window->hide();
}

}  // namespace tavelin::commands
