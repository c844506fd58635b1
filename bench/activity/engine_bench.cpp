// engine_tick per call, and take_observations of a full hour's drain.

#include <benchmark/benchmark.h>

#include "activity/commands.h"
#include "activity/observations.h"
#include "activity/tick.h"

namespace tavelin::activity {
namespace {

constexpr std::int64_t kBase = 1'700'000'400'000;

const AppRecord kCode{"VS Code", "main.cpp - tavelin", "code", "work"};
const AppRecord kBrowser{"Chrome", "github.com", "code", "work"};

Engine tracking_engine() {
  Engine engine;
  apply_tracking_settings(engine, TrackingSettings{true, 5, 15, true, true});
  return engine;
}

// The common tick: same application, same status, no change record.
void BM_EngineTickSteady(benchmark::State& state) {
  Engine engine = tracking_engine();
  std::int64_t now = kBase;
  for (auto _ : state) {
    now += 1'000;
    engine_tick(engine, TickInput{kCode, now, 0, false, false});
    benchmark::DoNotOptimize(engine.open_bucket);
  }
}
BENCHMARK(BM_EngineTickSteady);

// The foreground alternates every tick: pending runs restart and never adopt.
void BM_EngineTickAlternating(benchmark::State& state) {
  Engine engine = tracking_engine();
  std::int64_t now = kBase;
  bool flip = false;
  for (auto _ : state) {
    now += 1'000;
    flip = !flip;
    engine_tick(engine, TickInput{flip ? kBrowser : kCode, now, 0, false, false});
    benchmark::DoNotOptimize(engine.pending_record);
  }
}
BENCHMARK(BM_EngineTickAlternating);

// Every tick appends a change record (status flips between working and idle).
void BM_EngineTickWithChange(benchmark::State& state) {
  Engine engine = tracking_engine();
  engine.idle_limit_min = 1;
  std::int64_t now = kBase;
  bool idle = false;
  for (auto _ : state) {
    now += 1'000;
    idle = !idle;
    engine_tick(engine, TickInput{kCode, now, idle ? 120'000u : 0u, false, false});
    if (engine.changes.size() > 4096) {
      state.PauseTiming();
      engine.changes.clear();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_EngineTickWithChange);

// An hour of changes, one a second, and six ten-minute buckets.
void BM_TakeObservations3600Changes6Buckets(benchmark::State& state) {
  Guarded<Engine> engine;
  for (auto _ : state) {
    state.PauseTiming();
    {
      auto held = engine.lock();
      held->changes.clear();
      held->changes.reserve(3'600);
      for (int i = 0; i < 3'600; ++i) {
        const std::int64_t at = kBase + i * 1'000;
        held->changes.push_back(ChangeRecord{"2023-11-14T22:20:00.000Z", ActivityStatus::Working,
                                             i % 2 ? kCode : kBrowser, at});
      }
      held->closed_buckets.clear();
      for (int b = 0; b < 5; ++b) held->closed_buckets.push_back(SampleBucket{kBase + b * kBucketMs, 400, 600});
      held->open_bucket = SampleBucket{kBase + 5 * kBucketMs, 10, 20};
    }
    state.ResumeTiming();
    std::string text = take_observations(engine);
    benchmark::DoNotOptimize(text.data());
    state.counters["bytes"] = static_cast<double>(text.size());
  }
}
BENCHMARK(BM_TakeObservations3600Changes6Buckets)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavelin::activity

BENCHMARK_MAIN();
