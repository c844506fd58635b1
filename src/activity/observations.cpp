#include "activity/observations.h"

#include <algorithm>

#include <cstdint>
#include <string_view>

#include <unicode/utf8.h>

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

// JSON string escaping as the page's parser expects it: the two-character
// escapes where JSON has them, \u00XX for the other control characters, and
// UTF-8 passed through. A byte sequence that is not UTF-8 becomes U+FFFD
// rather than losing the whole drain.
void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t index = 0;
  std::int32_t run = 0;  // start of the bytes copied as they are
  const auto flush = [&](std::int32_t end) {
    out.append(text.substr(static_cast<std::size_t>(run), static_cast<std::size_t>(end - run)));
  };
  while (index < length) {
    const std::uint8_t byte = bytes[index];
    if (byte >= 0x80) {
      const std::int32_t start = index;
      UChar32 scalar = 0;
      U8_NEXT(bytes, index, length, scalar);
      if (scalar < 0) {
        flush(start);
        out.append("\xEF\xBF\xBD");
        run = index;
      }
      continue;
    }
    if (byte >= 0x20 && byte != '"' && byte != '\\') {
      ++index;
      continue;
    }
    flush(index);
    ++index;
    run = index;
    switch (byte) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      default:
        out.append("\\u00");
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0xF]);
    }
  }
  flush(length);
  out.push_back('"');
}

void append_member(std::string& out, std::string_view key, std::string_view value) {
  out.push_back(',');
  out.push_back('"');
  out.append(key);
  out.append("\":");
  append_json_string(out, value);
}

void append_optional(std::string& out, std::string_view key, const std::optional<std::string>& value) {
  if (value) append_member(out, key, *value);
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
  std::string out;
  out.reserve(64 + batch.changes.size() * 128 + batch.samples.size() * 48);
  out.append("{\"changes\":[");
  bool first = true;
  for (const ChangeRecord& change : batch.changes) {
    if (!first) out.push_back(',');
    first = false;
    out.append("{\"at\":");
    append_json_string(out, change.at);
    append_member(out, "status", status_text(change.status));
    append_optional(out, "app", change.record.app);
    append_optional(out, "detail", change.record.detail);
    append_optional(out, "kind", change.record.kind);
    append_optional(out, "category", change.record.category);
    out.push_back('}');
  }
  out.append("],\"samples\":[");
  first = true;
  for (const ActivitySample& sample : batch.samples) {
    if (!first) out.push_back(',');
    first = false;
    out.append("{\"bucket_start\":");
    append_json_string(out, sample.bucket_start);
    out.append(",\"pct\":");
    out.append(std::to_string(sample.pct));
    out.push_back('}');
  }
  out.append("]}");
  return out;
}

void reset_engine(Engine& engine) { engine = Engine{}; }

}  // namespace tavelin::activity
