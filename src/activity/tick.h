#pragma once
// One tracked tick of the sampler, recorded into the Engine.

#include <cstdint>
#include <optional>

#include "activity/engine.h"

namespace tavelin::activity {

struct TickInput {
  // Absent when applications are not observed or nothing was gathered.
  std::optional<AppRecord> record;
  std::int64_t now_ms = 0;     // UTC, whole Unix milliseconds
  std::uint32_t idle_ms = 0;   // since the last keyboard or mouse input
  bool locked = false;         // the input desktop could not be opened
  bool in_call = false;
};

inline constexpr std::int64_t kBucketMs = 600'000;

// Buckets, the active ring, adoption of the foreground application, the
// status and the change records. The caller holds the Engine lock.
void engine_tick(Engine& engine, const TickInput& input);

}  // namespace tavelin::activity
