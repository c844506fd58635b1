#pragma once
// The two shared values of the popover, under the shell's management beside
// the Engine, Pending and SessionState.

#include <atomic>
#include <chrono>
#include <optional>

#include "common/guarded.h"

namespace tavelin::commands {

using Instant = std::chrono::steady_clock::time_point;

// The moment of the last hide caused by losing focus; absent at start.
using LastHide = Guarded<std::optional<Instant>>;

// Whether the popover hides when it loses focus; a lock-free flag.
struct HideOnBlur {
  std::atomic<bool> on{true};
};

}  // namespace tavelin::commands
