#pragma once
// Plain values the shell hands to the program: geometry in physical or
// logical pixels, monitors, images, menus and the events of windows and tray
// icons. No toolkit type appears here.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavelin::shell {

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

struct LogicalSize {
  double width = 0;
  double height = 0;
  bool operator==(const LogicalSize&) const = default;
};

// A rectangle in physical pixels: left and top edge, width and height.
struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const Rect&) const = default;
  bool contains(std::int32_t x, std::int32_t y) const {
    return x >= left && y >= top && static_cast<std::int64_t>(x) < static_cast<std::int64_t>(left) + width &&
           static_cast<std::int64_t>(y) < static_cast<std::int64_t>(top) + height;
  }
};

struct Monitor {
  std::string name;
  Rect bounds;     // the whole monitor, physical pixels
  Rect work_area;  // without panels and docks, physical pixels
  double scale_factor = 1.0;  // DPI / 96
  bool operator==(const Monitor&) const = default;
};

// The mouse pointer in physical pixels.
struct CursorPosition {
  double x = 0;
  double y = 0;
};

// Decoded 8-bit RGBA pixels, rows top to bottom, no padding.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

struct MenuItem {
  std::string id;
  std::string text;
  bool enabled = true;
  std::optional<std::string> accelerator;
};

struct Menu {
  std::vector<MenuItem> items;
};

struct MenuEvent {
  std::string id;
};

enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Down, Up };

struct TrayEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  Kind kind = Kind::Click;
  MouseButton button = MouseButton::Left;
  ButtonState state = ButtonState::Up;
  CursorPosition position;
};

struct WindowEvent {
  enum class Kind { Focused, CloseRequested, Moved, Resized, Destroyed };
  Kind kind = Kind::Focused;
  bool focused = false;  // for Focused: gained (true) or lost (false)
};

// Events of the running application, delivered to every service's hook.
enum class RunEvent { Ready, ExitRequested, Exit };

}  // namespace tavelin::shell
