#pragma once
// The three engine commands as the dispatcher calls them. Each takes the
// Engine lock once; a lock an earlier holder failed inside is still used.

#include <string>

#include "activity/engine.h"

namespace tavelin::activity {

void set_tracking(Guarded<Engine>& engine, const TrackingSettings& settings);

// The ObservationBatch as compact JSON text.
std::string take_observations(Guarded<Engine>& engine);

void discard_observations(Guarded<Engine>& engine);

}  // namespace tavelin::activity
