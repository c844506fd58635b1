#include "activity/commands.h"

#include "activity/observations.h"

namespace tavelin::activity {

void set_tracking(Guarded<Engine>& engine, const TrackingSettings& settings) {
  auto held = engine.lock();
  apply_tracking_settings(*held, settings);
}

std::string take_observations(Guarded<Engine>& engine) {
  ObservationBatch batch;
  {
    auto held = engine.lock();
    batch = drain_observations(*held);
  }
  return serialize_observations(batch);
}

void discard_observations(Guarded<Engine>& engine) {
  auto held = engine.lock();
  reset_engine(*held);
}

}  // namespace tavelin::activity
