#pragma once
// Input idleness and the input desktop, with the meaning of GetLastInputInfo,
// GetTickCount and OpenInputDesktop. Used from one thread at a time.

#include <cstdint>
#include <memory>
#include <optional>

namespace tavelin::platform {

class InputIdle {
 public:
  virtual ~InputIdle() = default;

  // The tick count at the last keyboard or mouse input (LASTINPUTINFO's
  // dwTime), or nothing when the query fails.
  virtual std::optional<std::uint32_t> last_input_tick() = 0;

  // Milliseconds on a monotonic clock, wrapping at 2^32 (GetTickCount).
  virtual std::uint32_t tick_count() = 0;

  // Whether the input desktop can be opened (and is closed again); false
  // while the lock screen or another secure desktop is up.
  virtual bool input_desktop_open() = 0;
};

// Here: the XScreenSaver idle counter of $DISPLAY and CLOCK_MONOTONIC. The
// lock screen is not observable, so the input desktop always opens. Without
// a display every idle query fails (and is retried on the next call).
std::unique_ptr<InputIdle> open_input_idle();

}  // namespace tavelin::platform
