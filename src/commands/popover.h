#pragma once
// The popover window "main": finding, showing, placing and fitting it, and
// the arithmetic of its place in the bottom-right corner of a work area.

#include <cstdint>
#include <memory>
#include <optional>

#include "common/result.h"
#include "commands/shared_values.h"
#include "shell/app.h"

namespace tavelin::commands {

inline constexpr const char* kMainWindow = "main";
inline constexpr double kPopoverWidth = 360;
inline constexpr double kPopoverMinHeight = 120;
inline constexpr double kPopoverMaxHeight = 640;
inline constexpr double kPopoverMargin = 12;
inline constexpr auto kReopenGuard = std::chrono::milliseconds(300);

enum class Placement { NearCursor, KeepMonitor };

// A double turned into a 32-bit signed integer: truncated toward zero,
// saturating at both ends, NaN giving 0.
std::int32_t saturating_i32(double value);
// 12 logical pixels rounded down to whole physical pixels.
std::int32_t popover_margin(double scale_factor);
// The window's top-left corner: one margin in from the work area's right
// and bottom edges, or on its left or top edge when the window is too large.
shell::PhysicalPosition popover_position(const shell::Rect& work_area, shell::PhysicalSize outer, std::int32_t margin);
// The height that fit_popover gives the window, in logical pixels.
double popover_height(double requested);
// Whether a tray click may show the popover after a hide by losing focus:
// when there was none, or at least 300 ms ago (never negative).
bool reopen_allowed(const std::optional<Instant>& last_hide, Instant now);

std::shared_ptr<shell::Window> main_window(shell::App& app);
// The monitor the popover goes to: under the pointer (NearCursor only),
// else the one the window is on, else the primary monitor.
std::optional<shell::Monitor> choose_monitor(shell::App& app, shell::Window& window, Placement placement);

// Failures are ignored: these give no result.
void position_popover(shell::App& app, Placement placement);
void show_popover(shell::App& app);

// The commands.
Status fit_popover(shell::App& app, double height);
void hide_popover(shell::App& app);

}  // namespace tavelin::commands
