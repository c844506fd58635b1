#include "activity/tick.h"

#include <algorithm>

#include "activity/time_text.h"

namespace tavelin::activity {

namespace {

constexpr std::int64_t kMinIntervalMs = 1'000;
constexpr std::int64_t kMaxIntervalMs = 5'000;
constexpr std::uint8_t kAdoptSightings = 3;

std::int64_t bucket_start(std::int64_t now_ms) {
  std::int64_t quotient = now_ms / kBucketMs;
  if (now_ms % kBucketMs < 0) --quotient;
  return quotient * kBucketMs;
}

void count_activity(Engine& engine, const TickInput& input, std::int64_t interval_ms) {
  const bool active = !input.locked && static_cast<std::int64_t>(input.idle_ms) < interval_ms;
  const std::int64_t start = bucket_start(input.now_ms);
  if (engine.open_bucket && engine.open_bucket->start_ms != start) {
    engine.closed_buckets.push_back(*engine.open_bucket);
    engine.open_bucket.reset();
  }
  if (!engine.open_bucket) engine.open_bucket = SampleBucket{start, 0, 0};
  engine.open_bucket->total_ticks += 1;
  if (active) engine.open_bucket->active_ticks += 1;
  engine.active_ring.push_back(active);
  if (engine.active_ring.size() > kActiveRingCapacity) engine.active_ring.pop_front();
}

void adopt(Engine& engine, const AppRecord& record) {
  engine.current_record = record;
  engine.pending_record.reset();
}

// A new application counts once it was seen on three ticks in a row; ticks
// without a record neither count nor break the run.
void follow_application(Engine& engine, const TickInput& input, bool first_tick) {
  if (!input.record) return;
  const AppRecord& record = *input.record;
  if (app_record_eq(record, engine.current_record)) {
    engine.pending_record.reset();
  } else if (first_tick) {
    adopt(engine, record);
  } else if (!engine.pending_record) {
    engine.pending_record = PendingRecord{record, 1};
  } else {
    const bool same = app_record_eq(record, engine.pending_record->record);
    const int sightings = same ? engine.pending_record->sightings + 1 : 1;
    if (sightings >= kAdoptSightings) {
      adopt(engine, record);
    } else {
      engine.pending_record = PendingRecord{record, static_cast<std::uint8_t>(sightings)};
    }
  }
}

bool is_reading_kind(const std::optional<std::string>& kind) {
  return kind && (*kind == "docs" || *kind == "email");
}

ActivityStatus decide_status(const Engine& engine, const TickInput& input) {
  if (input.locked) return ActivityStatus::Idle;
  if (engine.apps && input.in_call) return ActivityStatus::Meeting;
  std::uint64_t limit_min = std::max<std::uint32_t>(engine.idle_limit_min, 1);
  if (is_reading_kind(engine.current_record.kind)) {
    limit_min = std::max<std::uint64_t>(limit_min, engine.reading_grace_min);
  }
  if (engine.activity && input.idle_ms >= limit_min * 60'000) return ActivityStatus::Idle;
  return ActivityStatus::Working;
}

// An idle period starts at the last input, and so does the working period
// that ends it; everything else starts now.
bool back_dated(const std::optional<EmittedSnapshot>& last, ActivityStatus next) {
  if (!last) return next == ActivityStatus::Idle;
  return (last->status == ActivityStatus::Working && next == ActivityStatus::Idle) ||
         (last->status == ActivityStatus::Idle && next == ActivityStatus::Working);
}

}  // namespace

void engine_tick(Engine& engine, const TickInput& input) {
  const bool first_tick = !engine.last_tick_ms;
  const std::int64_t interval_ms =
      first_tick ? kMinIntervalMs
                 : std::clamp(input.now_ms - *engine.last_tick_ms, kMinIntervalMs, kMaxIntervalMs);
  engine.last_tick_ms = input.now_ms;

  if (engine.activity) count_activity(engine, input, interval_ms);

  if (engine.apps) {
    follow_application(engine, input, first_tick);
  } else {
    engine.current_record = AppRecord{};
    engine.pending_record.reset();
  }

  const ActivityStatus status = decide_status(engine, input);
  AppRecord snapshot = engine.current_app_record();
  if (engine.last_emitted && engine.last_emitted->status == status &&
      app_record_eq(engine.last_emitted->record, snapshot)) {
    return;
  }

  std::int64_t start_ms = input.now_ms;
  if (back_dated(engine.last_emitted, status)) start_ms -= input.idle_ms;
  if (start_ms < engine.last_change_ms) start_ms = engine.last_change_ms;
  if (start_ms > input.now_ms) start_ms = input.now_ms;

  ChangeRecord change;
  change.at = format_utc_rfc3339_millis(start_ms);
  change.status = status;
  change.record = snapshot;
  if (status == ActivityStatus::Meeting) change.record.category = "meeting";
  change.start_ms = start_ms;
  engine.changes.push_back(std::move(change));
  engine.last_change_ms = start_ms;
  engine.last_emitted = EmittedSnapshot{status, std::move(snapshot)};
}

}  // namespace tavelin::activity
