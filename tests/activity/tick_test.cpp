#include "activity/tick.h"

#include <gtest/gtest.h>

#include "activity/observations.h"

namespace tavelin::activity {
namespace {

constexpr std::int64_t kBase = 1'700'000'400'000;  // a multiple of 600,000
constexpr std::uint32_t kMinute = 60'000;

const AppRecord kCode{"VS Code", "main.cpp", "code", "work"};
const AppRecord kBrowser{"Chrome", "github.com", "code", "work"};
const AppRecord kDocs{"Word", "report.docx", "docs", "work"};
const AppRecord kZoom{"Zoom", "Zoom Meeting", "call", "meeting"};

class Tick : public ::testing::Test {
 protected:
  void SetUp() override { apply_tracking_settings(engine, TrackingSettings{true, 5, 0, true, true}); }

  // One tick a second unless `at` says otherwise.
  void tick(std::optional<AppRecord> record, std::uint32_t idle_ms = 0, bool locked = false,
            bool in_call = false) {
    now += 1'000;
    tick_at(now, std::move(record), idle_ms, locked, in_call);
  }
  void tick_at(std::int64_t at, std::optional<AppRecord> record, std::uint32_t idle_ms = 0,
               bool locked = false, bool in_call = false) {
    now = at;
    engine_tick(engine, TickInput{std::move(record), at, idle_ms, locked, in_call});
  }
  const ChangeRecord& last_change() const { return engine.changes.back(); }

  Engine engine;
  std::int64_t now = kBase;
};

TEST_F(Tick, FirstTickAdoptsAtOnceAndAppendsOneChange) {
  tick(kCode);
  ASSERT_EQ(engine.changes.size(), 1u);
  EXPECT_TRUE(app_record_eq(engine.current_record, kCode));
  EXPECT_EQ(last_change().status, ActivityStatus::Working);
  EXPECT_EQ(last_change().start_ms, now);
  EXPECT_EQ(last_change().at, "2023-11-14T22:20:01.000Z");
  EXPECT_TRUE(app_record_eq(last_change().record, kCode));
}

TEST_F(Tick, FirstTickWhileIdleIsBackDatedByTheIdleTime) {
  tick(kCode, 7 * kMinute);
  ASSERT_EQ(engine.changes.size(), 1u);
  EXPECT_EQ(last_change().status, ActivityStatus::Idle);
  EXPECT_EQ(last_change().start_ms, now - 7 * kMinute);
}

TEST_F(Tick, ANewApplicationIsAdoptedOnItsThirdSighting) {
  tick(kCode);
  tick(kBrowser);
  tick(kBrowser);
  EXPECT_TRUE(app_record_eq(engine.current_record, kCode));
  EXPECT_EQ(engine.changes.size(), 1u);
  tick(kBrowser);
  EXPECT_TRUE(app_record_eq(engine.current_record, kBrowser));
  EXPECT_FALSE(engine.pending_record.has_value());
  ASSERT_EQ(engine.changes.size(), 2u);
  EXPECT_EQ(last_change().start_ms, now);
}

TEST_F(Tick, AlternatingApplicationsAreNeverAdopted) {
  tick(kCode);
  for (int i = 0; i < 10; ++i) tick(i % 2 == 0 ? kBrowser : kCode);
  EXPECT_TRUE(app_record_eq(engine.current_record, kCode));
  EXPECT_EQ(engine.changes.size(), 1u);
}

TEST_F(Tick, ABrokenRunStartsCountingAgain) {
  tick(kCode);
  tick(kBrowser);
  tick(kBrowser);
  tick(kDocs);  // a third application resets the count to 1
  tick(kBrowser);
  tick(kBrowser);
  EXPECT_TRUE(app_record_eq(engine.current_record, kCode));
  tick(kBrowser);
  EXPECT_TRUE(app_record_eq(engine.current_record, kBrowser));
}

TEST_F(Tick, TicksWithoutARecordNeitherCountNorBreakTheRun) {
  tick(kCode);
  tick(kBrowser);
  tick(std::nullopt);  // the tracker's own popover in front
  tick(kBrowser);
  EXPECT_TRUE(app_record_eq(engine.current_record, kCode));
  tick(std::nullopt);
  tick(kBrowser);
  EXPECT_TRUE(app_record_eq(engine.current_record, kBrowser));
  EXPECT_EQ(engine.changes.size(), 2u);
}

TEST_F(Tick, FirstTickWithoutARecordAdoptsNothingAndTheNextAppWaitsForThreeSightings) {
  tick(std::nullopt);
  ASSERT_EQ(engine.changes.size(), 1u);
  EXPECT_FALSE(last_change().record.app.has_value());
  tick(kCode);
  tick(kCode);
  EXPECT_EQ(engine.changes.size(), 1u);
  tick(kCode);
  ASSERT_EQ(engine.changes.size(), 2u);
  EXPECT_TRUE(app_record_eq(last_change().record, kCode));
}

TEST_F(Tick, SeeingTheCurrentApplicationDropsTheCandidate) {
  tick(kCode);
  tick(kBrowser);
  tick(kBrowser);
  tick(kCode);
  EXPECT_FALSE(engine.pending_record.has_value());
  tick(kBrowser);
  tick(kBrowser);
  EXPECT_TRUE(app_record_eq(engine.current_record, kCode));
}

TEST_F(Tick, SameStatusAndSnapshotAddNoChange) {
  tick(kCode);
  tick(kCode, 2'000);
  tick(kCode);
  EXPECT_EQ(engine.changes.size(), 1u);
}

TEST_F(Tick, IdleLimitAndReadingGrace) {
  struct Case {
    std::uint32_t limit_min, grace_min;
    AppRecord app;
    std::uint32_t idle_ms;
    ActivityStatus status;
  };
  const Case cases[] = {
      {0, 0, kCode, kMinute - 1, ActivityStatus::Working},
      {0, 0, kCode, kMinute, ActivityStatus::Idle},
      {0, 0, kCode, 5 * kMinute, ActivityStatus::Idle},
      {5, 0, kCode, 5 * kMinute - 1, ActivityStatus::Working},
      {5, 0, kCode, 5 * kMinute, ActivityStatus::Idle},
      {5, 15, kDocs, 14 * kMinute, ActivityStatus::Working},
      {5, 15, kDocs, 15 * kMinute, ActivityStatus::Idle},
      {5, 3, kDocs, 5 * kMinute, ActivityStatus::Idle},
      {5, 3, kDocs, 5 * kMinute - 1, ActivityStatus::Working},
      {5, 15, AppRecord{"Outlook", "Inbox", "email", "work"}, 14 * kMinute, ActivityStatus::Working},
      {5, 15, kCode, 5 * kMinute, ActivityStatus::Idle},  // the grace is only for reading kinds
      // A limit whose milliseconds exceed 32 bits never turns idle.
      {80'000, 0, kCode, 0xFFFF'FFFF, ActivityStatus::Working},
  };
  for (const auto& c : cases) {
    Engine fresh;
    apply_tracking_settings(fresh, TrackingSettings{true, c.limit_min, c.grace_min, true, true});
    engine_tick(fresh, TickInput{c.app, kBase, 0, false, false});
    engine_tick(fresh, TickInput{c.app, kBase + 1'000, c.idle_ms, false, false});
    EXPECT_EQ(fresh.last_emitted->status, c.status)
        << c.limit_min << " " << c.grace_min << " " << *c.app.kind << " " << c.idle_ms;
  }
}

TEST_F(Tick, WorkingToIdleStartsAtTheLastInputButNeverBeforeThePreviousChange) {
  tick(kCode);  // working, start kBase + 1000
  tick(kCode, 2'000);
  tick_at(kBase + 10 * kMinute, kCode, 6 * kMinute);
  ASSERT_EQ(engine.changes.size(), 2u);
  EXPECT_EQ(last_change().status, ActivityStatus::Idle);
  EXPECT_EQ(last_change().start_ms, kBase + 4 * kMinute);

  // Input again: the working period starts back at the input, clamped to the
  // start of the idle change.
  tick(kCode, 500);
  EXPECT_EQ(last_change().status, ActivityStatus::Working);
  EXPECT_EQ(last_change().start_ms, now - 500);

  Engine clamped;
  apply_tracking_settings(clamped, TrackingSettings{true, 1, 0, true, true});
  engine_tick(clamped, TickInput{kCode, kBase, 0, false, false});
  engine_tick(clamped, TickInput{kCode, kBase + 30'000, 2 * kMinute, false, false});
  EXPECT_EQ(clamped.changes.back().status, ActivityStatus::Idle);
  EXPECT_EQ(clamped.changes.back().start_ms, kBase);
}

TEST_F(Tick, StartTimesFollowTheTable) {
  struct Case {
    std::optional<ActivityStatus> last;
    ActivityStatus next;
    bool back_dated;
  };
  using S = ActivityStatus;
  const Case cases[] = {
      {std::nullopt, S::Working, false}, {std::nullopt, S::Idle, true},  {std::nullopt, S::Meeting, false},
      {S::Working, S::Idle, true},       {S::Working, S::Meeting, false}, {S::Idle, S::Working, true},
      {S::Idle, S::Meeting, false},      {S::Meeting, S::Working, false}, {S::Meeting, S::Idle, false},
  };
  for (const auto& c : cases) {
    Engine e;
    apply_tracking_settings(e, TrackingSettings{true, 1, 0, true, true});
    e.last_tick_ms = kBase;
    if (c.last) e.last_emitted = EmittedSnapshot{*c.last, AppRecord{}};
    // Locked gives idle without the idle time, so use the idle limit instead;
    // a meeting comes from in_call.
    const std::uint32_t idle = c.next == S::Idle ? 2 * kMinute : 30'000;
    engine_tick(e, TickInput{std::nullopt, kBase + 10 * kMinute, idle, false, c.next == S::Meeting});
    ASSERT_EQ(e.changes.size(), 1u);
    EXPECT_EQ(e.changes.back().status, c.next);
    EXPECT_EQ(e.changes.back().start_ms, kBase + 10 * kMinute - (c.back_dated ? idle : 0))
        << (c.last ? status_text(*c.last) : "none") << " -> " << status_text(c.next);
  }
}

TEST_F(Tick, ApplicationChangeAloneStartsNow) {
  tick(kCode, 2'000);
  tick(kBrowser, 2'000);
  tick(kBrowser, 2'000);
  tick(kBrowser, 2'000);
  EXPECT_EQ(last_change().start_ms, now);
}

TEST_F(Tick, LockScreenIsIdleEvenWithActivityOff) {
  apply_tracking_settings(engine, TrackingSettings{true, 5, 0, true, false});
  tick(kCode, 0, /*locked=*/true);
  ASSERT_EQ(engine.changes.size(), 1u);
  EXPECT_EQ(last_change().status, ActivityStatus::Idle);
  EXPECT_EQ(last_change().start_ms, now);
  EXPECT_FALSE(engine.open_bucket.has_value());
  EXPECT_TRUE(engine.active_ring.empty());
}

TEST_F(Tick, LockedTicksAreCountedInactive) {
  tick(kCode, 0, true);
  ASSERT_TRUE(engine.open_bucket.has_value());
  EXPECT_EQ(engine.open_bucket->total_ticks, 1u);
  EXPECT_EQ(engine.open_bucket->active_ticks, 0u);
}

TEST_F(Tick, CallsGiveMeetingOnlyWhileAppsAreObserved) {
  tick(kCode);
  tick(kCode, 0, false, /*in_call=*/true);
  ASSERT_EQ(engine.changes.size(), 2u);
  EXPECT_EQ(last_change().status, ActivityStatus::Meeting);
  EXPECT_EQ(last_change().record.category, "meeting");
  EXPECT_EQ(last_change().record.app, "VS Code");
  // The snapshot keeps its own category, so it still equals the current app.
  EXPECT_EQ(engine.last_emitted->record.category, "work");
  tick(kCode, 0, false, true);
  EXPECT_EQ(engine.changes.size(), 2u);

  apply_tracking_settings(engine, TrackingSettings{true, 5, 0, false, true});
  tick(kCode, 0, false, true);
  EXPECT_EQ(last_change().status, ActivityStatus::Working);
  EXPECT_FALSE(last_change().record.app.has_value());
}

TEST_F(Tick, LockedWinsOverACall) {
  tick(kZoom, 0, true, true);
  EXPECT_EQ(last_change().status, ActivityStatus::Idle);
  EXPECT_EQ(last_change().record.category, "meeting");  // the call app's own category
}

TEST_F(Tick, AppsOffClearsTheApplicationAndWritesBareChanges) {
  tick(kCode);
  tick(kBrowser);
  apply_tracking_settings(engine, TrackingSettings{true, 5, 0, false, true});
  tick(kBrowser);
  EXPECT_FALSE(engine.current_record.app.has_value());
  EXPECT_FALSE(engine.pending_record.has_value());
  ASSERT_EQ(engine.changes.size(), 2u);
  EXPECT_FALSE(last_change().record.app.has_value());
  EXPECT_FALSE(last_change().record.category.has_value());
}

TEST_F(Tick, ActivityOffCountsNothingAndIgnoresIdleness) {
  apply_tracking_settings(engine, TrackingSettings{true, 1, 0, true, false});
  tick(kCode, 10 * kMinute);
  EXPECT_FALSE(engine.open_bucket.has_value());
  EXPECT_TRUE(engine.active_ring.empty());
  EXPECT_EQ(last_change().status, ActivityStatus::Working);
}

TEST_F(Tick, ActiveMeansIdleBelowTheClampedInterval) {
  struct Case {
    std::int64_t gap_ms;
    std::uint32_t idle_ms;
    bool active;
  };
  const Case cases[] = {
      {1'000, 999, true},  {1'000, 1'000, false}, {300, 999, true},      {0, 999, true},
      {-5'000, 999, true}, {2'500, 2'499, true},  {2'500, 2'500, false}, {60'000, 4'999, true},
      {60'000, 5'000, false},
  };
  for (const auto& c : cases) {
    Engine e;
    apply_tracking_settings(e, TrackingSettings{true, 5, 0, true, true});
    e.last_tick_ms = kBase;
    engine_tick(e, TickInput{std::nullopt, kBase + c.gap_ms, c.idle_ms, false, false});
    ASSERT_EQ(e.active_ring.size(), 1u);
    EXPECT_EQ(e.active_ring.back(), c.active) << c.gap_ms << " " << c.idle_ms;
    EXPECT_EQ(e.last_tick_ms, kBase + c.gap_ms);
  }
  Engine first;
  apply_tracking_settings(first, TrackingSettings{true, 5, 0, true, true});
  engine_tick(first, TickInput{std::nullopt, kBase, 999, false, false});
  EXPECT_TRUE(first.active_ring.back());
}

TEST_F(Tick, ASleepGapClosesTheBucketWithoutEmptyOnes) {
  tick(kCode);
  tick(kCode);
  tick_at(kBase + 35 * kMinute + 10, kCode, 4'000);
  ASSERT_EQ(engine.closed_buckets.size(), 1u);
  EXPECT_EQ(engine.closed_buckets[0].start_ms, kBase);
  EXPECT_EQ(engine.closed_buckets[0].total_ticks, 2u);
  ASSERT_TRUE(engine.open_bucket.has_value());
  EXPECT_EQ(engine.open_bucket->start_ms, kBase + 30 * kMinute);
  EXPECT_EQ(engine.open_bucket->active_ticks, 1u);  // 4 s idle is below the 5 s clamp
}

TEST_F(Tick, BucketsStartAtMultiplesOfTenMinutesAlsoBeforeTheEpoch) {
  Engine e;
  apply_tracking_settings(e, TrackingSettings{true, 5, 0, true, true});
  engine_tick(e, TickInput{std::nullopt, -1, 0, false, false});
  EXPECT_EQ(e.open_bucket->start_ms, -600'000);
}

TEST_F(Tick, TheRingKeepsTheLast600Ticks) {
  tick(kCode, 0);
  for (int i = 0; i < 700; ++i) tick(kCode, 5'000);  // inactive
  EXPECT_EQ(engine.active_ring.size(), kActiveRingCapacity);
  EXPECT_EQ(engine.recent_activity_pct(), 0u);
  for (int i = 0; i < 300; ++i) tick(kCode, 0);
  EXPECT_EQ(engine.recent_activity_pct(), 50u);
}

}  // namespace
}  // namespace tavelin::activity
