#include "activity/observations.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "activity/commands.h"
#include "activity/tick.h"

namespace tavelin::activity {
namespace {

constexpr std::int64_t kBase = 1'700'000'400'000;  // a multiple of 600,000

TrackingSettings on_settings() { return TrackingSettings{true, 5, 15, true, true}; }
TrackingSettings off_settings() { return TrackingSettings{false, 5, 15, true, true}; }

TickInput tick_at(std::int64_t now_ms, std::uint32_t idle_ms = 0) {
  TickInput input;
  input.now_ms = now_ms;
  input.idle_ms = idle_ms;
  input.record = AppRecord{"VS Code", "main.cpp", "code", "work"};
  return input;
}

TEST(Observations, FreshEngineDrainsToTwoEmptyArrays) {
  Guarded<Engine> engine;
  EXPECT_EQ(take_observations(engine), R"({"changes":[],"samples":[]})");
}

TEST(Observations, PctRoundsHalfUp) {
  struct Case {
    std::uint32_t active, total, pct;
  };
  const Case cases[] = {{1, 3, 33}, {2, 3, 67}, {1, 2, 50}, {1, 200, 1}, {1, 201, 0},
                        {0, 7, 0},  {0, 0, 0},  {600, 600, 100}, {5, 5, 100}};
  for (const auto& c : cases) {
    EXPECT_EQ(bucket_pct(SampleBucket{0, c.active, c.total}), c.pct) << c.active << "/" << c.total;
  }
}

TEST(Observations, RecentActivityPctUsesTheRing) {
  Engine engine;
  engine.activity = true;
  EXPECT_EQ(engine.recent_activity_pct(), std::nullopt);
  engine.active_ring = {true, false, false};
  EXPECT_EQ(engine.recent_activity_pct(), 33u);
  engine.active_ring = {true, true, false};
  EXPECT_EQ(engine.recent_activity_pct(), 67u);
  engine.activity = false;
  EXPECT_EQ(engine.recent_activity_pct(), std::nullopt);
}

TEST(Observations, WritesChangesInMemberOrderLeavingAbsentOnesOut) {
  ObservationBatch batch;
  ChangeRecord full{"2023-11-14T22:13:20.123Z", ActivityStatus::Meeting,
                    AppRecord{"Chrome", "meet.google.com", "call", "meeting"}, 1};
  ChangeRecord bare{"2023-11-14T22:13:21.000Z", ActivityStatus::Idle, AppRecord{}, 2};
  ChangeRecord partial{"2023-11-14T22:13:22.000Z", ActivityStatus::Working,
                       AppRecord{"My tool", std::nullopt, std::nullopt, std::nullopt}, 3};
  batch.changes = {full, bare, partial};
  batch.samples = {ActivitySample{"2023-11-14T22:10:00.000Z", 42}};
  EXPECT_EQ(serialize_observations(batch),
            R"({"changes":[)"
            R"({"at":"2023-11-14T22:13:20.123Z","status":"meeting","app":"Chrome","detail":"meet.google.com","kind":"call","category":"meeting"},)"
            R"({"at":"2023-11-14T22:13:21.000Z","status":"idle"},)"
            R"({"at":"2023-11-14T22:13:22.000Z","status":"working","app":"My tool"}],)"
            R"("samples":[{"bucket_start":"2023-11-14T22:10:00.000Z","pct":42}]})");
}

TEST(Observations, EscapesStringsAndKeepsUtf8) {
  ObservationBatch batch;
  batch.changes = {ChangeRecord{"t", ActivityStatus::Working,
                                AppRecord{"a\"b\\c", "line\nbreak\t\x01 \xC3\xA9\xE2\x80\x94", std::nullopt,
                                          std::nullopt},
                                0}};
  EXPECT_EQ(serialize_observations(batch),
            "{\"changes\":[{\"at\":\"t\",\"status\":\"working\",\"app\":\"a\\\"b\\\\c\","
            "\"detail\":\"line\\nbreak\\t\\u0001 \xC3\xA9\xE2\x80\x94\"}],\"samples\":[]}");
}

TEST(Observations, EveryTextSurvivesAStandardJsonParser) {
  std::string all_ascii;
  for (int c = 1; c < 0x80; ++c) all_ascii.push_back(static_cast<char>(c));
  const std::string texts[] = {all_ascii, "\xF0\x9F\x98\x80 emoji", "\u200B\u2014\u00E9", std::string("nul\0in", 6)};
  for (const auto& text : texts) {
    ObservationBatch batch;
    batch.changes = {ChangeRecord{"t", ActivityStatus::Idle, AppRecord{text, text, text, text}, 0}};
    const auto parsed = nlohmann::json::parse(serialize_observations(batch));
    EXPECT_EQ(parsed["changes"][0]["app"].get<std::string>(), text);
    EXPECT_EQ(parsed["changes"][0]["category"].get<std::string>(), text);
  }
}

TEST(Observations, InvalidUtf8IsRepairedNotFatal) {
  ObservationBatch batch;
  batch.changes = {ChangeRecord{"t", ActivityStatus::Working, AppRecord{"bad\xFF", {}, {}, {}}, 0}};
  EXPECT_EQ(serialize_observations(batch),
            "{\"changes\":[{\"at\":\"t\",\"status\":\"working\",\"app\":\"bad\xEF\xBF\xBD\"}],\"samples\":[]}");
}

TEST(Observations, OpenBucketIsReportedWhileOpenThenOnceMoreWhenClosed) {
  Guarded<Engine> engine;
  set_tracking(engine, on_settings());
  engine_tick(*engine.lock(), tick_at(kBase + 1'000));
  engine_tick(*engine.lock(), tick_at(kBase + 2'000, 5'000));

  auto first = nlohmann::json::parse(take_observations(engine));
  ASSERT_EQ(first["samples"].size(), 1u);
  EXPECT_EQ(first["samples"][0]["bucket_start"], "2023-11-14T22:20:00.000Z");
  EXPECT_EQ(first["samples"][0]["pct"], 50);
  EXPECT_EQ(first["changes"].size(), 1u);
  EXPECT_TRUE(engine.lock()->open_bucket.has_value());

  engine_tick(*engine.lock(), tick_at(kBase + 3'000));
  engine_tick(*engine.lock(), tick_at(kBase + 4'000));
  auto second = nlohmann::json::parse(take_observations(engine));
  ASSERT_EQ(second["samples"].size(), 1u);
  EXPECT_EQ(second["samples"][0]["pct"], 75);
  EXPECT_TRUE(second["changes"].empty());

  engine_tick(*engine.lock(), tick_at(kBase + 600'000));
  auto third = nlohmann::json::parse(take_observations(engine));
  ASSERT_EQ(third["samples"].size(), 2u);
  EXPECT_EQ(third["samples"][0]["bucket_start"], "2023-11-14T22:20:00.000Z");
  EXPECT_EQ(third["samples"][0]["pct"], 75);
  EXPECT_EQ(third["samples"][1]["bucket_start"], "2023-11-14T22:30:00.000Z");
  EXPECT_EQ(third["samples"][1]["pct"], 100);

  auto fourth = nlohmann::json::parse(take_observations(engine));
  ASSERT_EQ(fourth["samples"].size(), 1u);
  EXPECT_EQ(fourth["samples"][0]["bucket_start"], "2023-11-14T22:30:00.000Z");
}

TEST(Observations, SwitchingOffClosesTheOpenBucketAndNothingNewer) {
  Guarded<Engine> engine;
  set_tracking(engine, on_settings());
  engine_tick(*engine.lock(), tick_at(kBase + 1'000));
  set_tracking(engine, off_settings());
  {
    auto held = engine.lock();
    EXPECT_FALSE(held->open_bucket.has_value());
    EXPECT_FALSE(held->last_tick_ms.has_value());
    EXPECT_TRUE(held->active_ring.empty());
    EXPECT_EQ(held->changes.size(), 1u);  // observations survive the switch
  }
  auto drained = nlohmann::json::parse(take_observations(engine));
  ASSERT_EQ(drained["samples"].size(), 1u);
  EXPECT_EQ(drained["samples"][0]["pct"], 100);
  EXPECT_EQ(take_observations(engine), R"({"changes":[],"samples":[]})");
}

TEST(Observations, SwitchingOffDropsAnEmptyOpenBucket) {
  Engine engine;
  apply_tracking_settings(engine, on_settings());
  engine.open_bucket = SampleBucket{kBase, 0, 0};
  apply_tracking_settings(engine, off_settings());
  EXPECT_TRUE(engine.closed_buckets.empty());
  EXPECT_FALSE(engine.open_bucket.has_value());
}

TEST(Observations, TransitionsResetTheRunStateOnlyWhenTrackingFlips) {
  struct Case {
    bool was_on, on, resets;
  };
  const Case cases[] = {{true, true, false}, {true, false, true}, {false, true, true}, {false, false, false}};
  for (const auto& c : cases) {
    Engine engine;
    engine.tracking = c.was_on;
    engine.last_tick_ms = kBase;
    engine.active_ring = {true};
    engine.current_record = AppRecord{"A", {}, {}, {}};
    engine.pending_record = PendingRecord{AppRecord{"B", {}, {}, {}}, 2};
    engine.last_emitted = EmittedSnapshot{ActivityStatus::Idle, AppRecord{}};
    engine.last_change_ms = kBase;
    engine.changes.push_back(ChangeRecord{});
    engine.closed_buckets.push_back(SampleBucket{kBase, 1, 1});

    apply_tracking_settings(engine, TrackingSettings{c.on, 7, 9, false, true});
    EXPECT_EQ(engine.tracking, c.on);
    EXPECT_EQ(engine.idle_limit_min, 7u);
    EXPECT_EQ(engine.reading_grace_min, 9u);
    EXPECT_FALSE(engine.apps);
    EXPECT_TRUE(engine.activity);
    EXPECT_EQ(engine.last_tick_ms.has_value(), !c.resets) << c.was_on << c.on;
    EXPECT_EQ(engine.active_ring.empty(), c.resets);
    EXPECT_EQ(engine.current_record.app.has_value(), !c.resets);
    EXPECT_EQ(engine.pending_record.has_value(), !c.resets);
    EXPECT_EQ(engine.last_emitted.has_value(), !c.resets);
    EXPECT_EQ(engine.last_change_ms, c.resets ? 0 : kBase);
    EXPECT_EQ(engine.changes.size(), 1u);
    EXPECT_EQ(engine.closed_buckets.size(), 1u);
  }
}

TEST(Observations, DiscardReturnsToTheInitialStateWhileTracking) {
  Guarded<Engine> engine;
  set_tracking(engine, on_settings());
  engine_tick(*engine.lock(), tick_at(kBase + 1'000));
  engine.lock()->closed_buckets.push_back(SampleBucket{kBase - 600'000, 3, 4});
  discard_observations(engine);
  {
    auto held = engine.lock();
    EXPECT_FALSE(held->tracking);
    EXPECT_FALSE(held->apps);
    EXPECT_FALSE(held->activity);
    EXPECT_EQ(held->idle_limit_min, 0u);
    EXPECT_EQ(held->reading_grace_min, 0u);
    EXPECT_FALSE(held->open_bucket.has_value());
    EXPECT_EQ(held->recent_activity_pct(), std::nullopt);
  }
  EXPECT_EQ(take_observations(engine), R"({"changes":[],"samples":[]})");
}

TEST(Observations, CommandsStillUseAPoisonedLock) {
  Guarded<Engine> engine;
  engine.mark_poisoned();
  set_tracking(engine, on_settings());
  EXPECT_TRUE(engine.lock()->tracking);
  engine_tick(*engine.lock(), tick_at(kBase));
  EXPECT_NE(take_observations(engine), R"({"changes":[],"samples":[]})");
  discard_observations(engine);
  EXPECT_FALSE(engine.lock()->tracking);
}

TEST(Observations, DrainMovesChangesOut) {
  Engine engine;
  engine.changes.resize(3);
  engine.closed_buckets = {SampleBucket{0, 1, 3}, SampleBucket{600'000, 2, 3}};
  ObservationBatch batch = drain_observations(engine);
  EXPECT_EQ(batch.changes.size(), 3u);
  ASSERT_EQ(batch.samples.size(), 2u);
  EXPECT_EQ(batch.samples[0].bucket_start, "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(batch.samples[0].pct, 33u);
  EXPECT_EQ(batch.samples[1].bucket_start, "1970-01-01T00:10:00.000Z");
  EXPECT_TRUE(engine.changes.empty());
  EXPECT_TRUE(engine.closed_buckets.empty());
}

}  // namespace
}  // namespace tavelin::activity
