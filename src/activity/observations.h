#pragma once
// The Engine operations behind the three engine commands. Callers hold the
// Engine lock; the commands in commands.h take it.

#include <string>

#include "activity/engine.h"

namespace tavelin::activity {

// Tracking transitions reset the run state; switching off closes the open
// bucket (kept only when it counted a tick). Observations already made stay
// for the next drain.
void apply_tracking_settings(Engine& engine, const TrackingSettings& settings);

// Moves the changes out and turns the closed buckets into samples; the open
// bucket is reported too but stays open.
ObservationBatch drain_observations(Engine& engine);

// Compact JSON: {"changes":[...],"samples":[...]}; absent optional members
// of a change are left out.
std::string serialize_observations(const ObservationBatch& batch);

// Back to the initial state, settings included.
void reset_engine(Engine& engine);

// Rounded share of active ticks: (active * 100 + total / 2) / max(total, 1).
std::uint32_t bucket_pct(const SampleBucket& bucket);

}  // namespace tavelin::activity
