#include "activity/observations.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "activity/time_text.h"

namespace tavelin::activity {

namespace {

void reset_run_state(Engine& engine) {
  engine.last_tick_ms.reset();
  engine.active_ring.clear();
  engine.current_record = AppRecord{};
  engine.pending_record.reset();
  engine.last_emitted.reset();
  engine.last_change_ms = 0;
}

ActivitySample sample_of(const SampleBucket& bucket) {
  return ActivitySample{format_utc_rfc3339_millis(bucket.start_ms), bucket_pct(bucket)};
}

void put_optional(nlohmann::ordered_json& object, const char* key,
                  const std::optional<std::string>& value) {
  if (value) object[key] = *value;
}

}  // namespace

std::uint32_t bucket_pct(const SampleBucket& bucket) {
  const std::uint32_t total = bucket.total_ticks;
  return (bucket.active_ticks * 100u + total / 2) / std::max<std::uint32_t>(total, 1);
}

void apply_tracking_settings(Engine& engine, const TrackingSettings& settings) {
  if (engine.tracking && !settings.on) {
    std::optional<SampleBucket> open = std::move(engine.open_bucket);
    engine.open_bucket.reset();
    if (open && open->total_ticks != 0) engine.closed_buckets.push_back(*open);
    reset_run_state(engine);
  } else if (!engine.tracking && settings.on) {
    reset_run_state(engine);
  }
  engine.idle_limit_min = settings.idle_limit_min;
  engine.reading_grace_min = settings.reading_grace_min;
  engine.tracking = settings.on;
  engine.apps = settings.apps;
  engine.activity = settings.activity;
}

ObservationBatch drain_observations(Engine& engine) {
  ObservationBatch batch;
  batch.samples.reserve(engine.closed_buckets.size() + 1);
  for (const SampleBucket& bucket : engine.closed_buckets) batch.samples.push_back(sample_of(bucket));
  engine.closed_buckets.clear();
  if (engine.open_bucket && engine.open_bucket->total_ticks != 0) {
    batch.samples.push_back(sample_of(*engine.open_bucket));
  }
  batch.changes = std::move(engine.changes);
  engine.changes.clear();  // a moved-from vector is only valid, not empty
  return batch;
}

std::string serialize_observations(const ObservationBatch& batch) {
  nlohmann::ordered_json changes = nlohmann::ordered_json::array();
  for (const ChangeRecord& change : batch.changes) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["at"] = change.at;
    object["status"] = status_text(change.status);
    put_optional(object, "app", change.record.app);
    put_optional(object, "detail", change.record.detail);
    put_optional(object, "kind", change.record.kind);
    put_optional(object, "category", change.record.category);
    changes.push_back(std::move(object));
  }
  nlohmann::ordered_json samples = nlohmann::ordered_json::array();
  for (const ActivitySample& sample : batch.samples) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["bucket_start"] = sample.bucket_start;
    object["pct"] = sample.pct;
    samples.push_back(std::move(object));
  }
  nlohmann::ordered_json reply = nlohmann::ordered_json::object();
  reply["changes"] = std::move(changes);
  reply["samples"] = std::move(samples);
  // Texts reach here already valid UTF-8; should one not be, it is repaired
  // rather than losing the whole drain.
  return reply.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void reset_engine(Engine& engine) { engine = Engine{}; }

}  // namespace tavelin::activity
