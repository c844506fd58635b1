#include "foreground/sampler.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "activity/commands.h"
#include "support/fake_ui_automation.h"

namespace tavelin::foreground {
namespace {

using activity::Engine;
using activity::TrackingSettings;
using testing::FakeUIAutomation;

constexpr platform::WindowHandle kWindow = 0x400001;

// A scripted desktop. Every probe checks that the Engine lock is free, so a
// probe made while holding it fails the test instead of passing unseen.
struct FakeDesktop {
  Guarded<Engine>* engine = nullptr;
  std::int64_t now_ms = 1'700'000'400'000;
  std::optional<std::uint32_t> last_input = 1'000;
  std::uint32_t ticks = 1'000;
  bool desktop_open = true;
  std::optional<platform::WindowHandle> window = kWindow;
  std::uint32_t pid = 4242;
  std::optional<std::string> path = "C:\\Program Files\\Microsoft VS Code\\Code.exe";
  std::string title = "main.cpp - tavelin - Visual Studio Code";
  std::optional<std::string> own_path = "C:\\Program Files\\Tavelin\\Tavelin-Tracker.exe";
  bool typing = true;  // input arrives during every sleep
  bool call = false;
  int call_checks = 0;
  int probe_calls = 0;
  FakeUIAutomation* automation = nullptr;  // handed to the thread at its start
  std::function<void()> between_holds;     // runs inside the foreground probe

  void lock_must_be_free() {
    ++probe_calls;
    EXPECT_TRUE(engine->try_lock().has_value()) << "a probe ran while the Engine lock was held";
  }

  SamplerProbes probes() {
    SamplerProbes p;
    p.sleep = [this](std::chrono::milliseconds pause) {
      now_ms += pause.count();
      ticks += static_cast<std::uint32_t>(pause.count());
      if (typing) last_input = ticks;
    };
    p.utc_now_ms = [this] { lock_must_be_free(); return now_ms; };
    p.last_input_tick = [this] { lock_must_be_free(); return last_input; };
    p.tick_count = [this] { lock_must_be_free(); return ticks; };
    p.input_desktop_open = [this] { lock_must_be_free(); return desktop_open; };
    p.foreground_window = [this] {
      lock_must_be_free();
      if (between_holds) between_holds();
      return window;
    };
    p.window_process_id = [this](platform::WindowHandle) { lock_must_be_free(); return pid; };
    p.process_image_path = [this](std::uint32_t) { lock_must_be_free(); return path; };
    p.window_title = [this](platform::WindowHandle) { lock_must_be_free(); return title; };
    p.executable_path = [this] { return own_path; };
    p.create_automation = [this]() -> std::unique_ptr<platform::UIAutomation> {
      if (!automation) return nullptr;
      // The thread owns its automation object; hand it a forwarding one.
      struct Forward final : platform::UIAutomation {
        FakeUIAutomation* target;
        explicit Forward(FakeUIAutomation* t) : target(t) {}
        platform::AutomationResult<platform::ElementPtr> element_from_handle(platform::WindowHandle w) override {
          return target->element_from_handle(w);
        }
        platform::AutomationResult<std::shared_ptr<platform::AutomationCondition>> control_view_condition() override {
          return target->control_view_condition();
        }
        platform::AutomationResult<std::shared_ptr<platform::AutomationTreeWalker>> create_tree_walker(
            const std::shared_ptr<platform::AutomationCondition>& c) override {
          return target->create_tree_walker(c);
        }
        platform::AutomationResult<bool> compare_elements(const platform::ElementPtr& a,
                                                          const platform::ElementPtr& b) override {
          return target->compare_elements(a, b);
        }
      };
      return std::make_unique<Forward>(automation);
    };
    p.call_device_in_use = [this] { lock_must_be_free(); ++call_checks; return call; };
    p.search_clock = SearchClock{[this] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(now_ms)); },
                                 [this](std::chrono::milliseconds pause) { now_ms += pause.count(); }};
    return p;
  }
};

class Sampler : public ::testing::Test {
 protected:
  Sampler() { desktop.engine = &engine; }

  void start() {
    probes = desktop.probes();
    state = start_sampler(probes);
  }
  void tick(int count = 1) {
    for (int i = 0; i < count; ++i) sampler_tick(engine, probes, state);
  }
  nlohmann::json drain() { return nlohmann::json::parse(activity::take_observations(engine)); }

  Guarded<Engine> engine;
  FakeDesktop desktop;
  SamplerProbes probes;
  SamplerState state;
};

TEST_F(Sampler, OwnExeNameIsTheLowerCasedFileName) {
  EXPECT_EQ(own_exe_name(std::string("C:\\Apps\\Tavelin-Tracker.EXE")), "tavelin-tracker.exe");
  EXPECT_EQ(own_exe_name(std::string("/usr/bin/Tavelin")), "tavelin");
  EXPECT_EQ(own_exe_name(std::string("C:/mixed\\Ünï.exe")), "ünï.exe");
  EXPECT_EQ(own_exe_name(std::nullopt), "");
}

TEST_F(Sampler, TrackingOffOnlySleepsAndReadsTheFlags) {
  start();
  tick(5);
  EXPECT_EQ(desktop.probe_calls, 0);
  EXPECT_EQ(state.tick_count, 0u);
  EXPECT_EQ(drain(), nlohmann::json::parse(R"({"changes":[],"samples":[]})"));
}

TEST_F(Sampler, RecordsTheForegroundApplicationOnTheFirstTrackedTick) {
  start();
  activity::set_tracking(engine, TrackingSettings{true, 5, 0, true, true});
  tick();
  auto batch = drain();
  ASSERT_EQ(batch["changes"].size(), 1u);
  EXPECT_EQ(batch["changes"][0]["app"], "VS Code");
  EXPECT_EQ(batch["changes"][0]["detail"], "main.cpp - tavelin - Visual Studio Code");
  EXPECT_EQ(batch["changes"][0]["kind"], "code");
  EXPECT_EQ(batch["changes"][0]["at"], "2023-11-14T22:20:01.000Z");
  ASSERT_EQ(batch["samples"].size(), 1u);
  EXPECT_EQ(batch["samples"][0]["pct"], 100);
}

TEST_F(Sampler, CallChecksRunOnTrackedTicksOneModuloFive) {
  start();
  activity::set_tracking(engine, TrackingSettings{true, 5, 0, true, true});
  tick(6);
  EXPECT_EQ(desktop.call_checks, 2);  // ticks 1 and 6
  // Ticks with apps off still count, so the rhythm does not shift.
  activity::set_tracking(engine, TrackingSettings{true, 5, 0, false, true});
  tick(5);  // ticks 7 to 11: 11 would check but apps are off
  EXPECT_EQ(desktop.call_checks, 2);
  activity::set_tracking(engine, TrackingSettings{true, 5, 0, true, true});
  tick(5);  // 12 to 16: 16 checks
  EXPECT_EQ(desktop.call_checks, 3);
  EXPECT_EQ(state.tick_count, 16u);
  // Untracked ticks do not count.
  activity::set_tracking(engine, TrackingSettings{false, 5, 0, true, true});
  tick(3);
  EXPECT_EQ(state.tick_count, 16u);
}

TEST_F(Sampler, ACallIsAMeetingUntilTheNextCheckAndOnlyWithAppsOn) {
  start();
  desktop.call = true;
  activity::set_tracking(engine, TrackingSettings{true, 5, 0, true, true});
  tick();
  desktop.call = false;  // seen only at tick 6
  tick(4);
  auto batch = drain();
  ASSERT_EQ(batch["changes"].size(), 1u);
  EXPECT_EQ(batch["changes"][0]["status"], "meeting");
  EXPECT_EQ(batch["changes"][0]["category"], "meeting");
  tick();
  batch = drain();
  ASSERT_EQ(batch["changes"].size(), 1u);
  EXPECT_EQ(batch["changes"][0]["status"], "working");

  desktop.call = true;
  tick(5);  // tick 11 sees the call again
  EXPECT_TRUE(state.in_call);
  activity::set_tracking(engine, TrackingSettings{true, 5, 0, false, true});
  drain();
  tick();
  batch = drain();
  ASSERT_EQ(batch["changes"].size(), 1u);
  EXPECT_EQ(batch["changes"][0]["status"], "working");
  EXPECT_TRUE(state.in_call);  // the thread's flag is kept
}

TEST_F(Sampler, IdleTimeWrapsAroundAndFailuresCountAsNoIdleness) {
  struct Case {
    std::optional<std::uint32_t> last_input;
    std::uint32_t ticks;
    bool activity;
    std::string status;
  };
  const Case cases[] = {
      {0xFFFF'FFF0u, 5, true, "working"},              // 21 ms across the wrap
      {1'000, 1'000 + 6 * 60'000, true, "idle"},       // 6 minutes idle
      {1'000, 1'000 + 6 * 60'000, false, "working"},  // activity off: idle 0
      {std::nullopt, 1'000 + 6 * 60'000, true, "working"},
  };
  for (const auto& c : cases) {
    Guarded<Engine> fresh;
    FakeDesktop d;
    d.engine = &fresh;
    auto p = d.probes();
    p.sleep = nullptr;  // keep the tick count where the case puts it
    d.last_input = c.last_input;
    d.ticks = c.ticks;
    SamplerState s = start_sampler(p);
    activity::set_tracking(fresh, TrackingSettings{true, 5, 0, true, c.activity});
    sampler_tick(fresh, p, s);
    auto held = fresh.lock();
    ASSERT_EQ(held->changes.size(), 1u);
    EXPECT_EQ(activity::status_text(held->changes[0].status), c.status) << c.ticks;
  }
}

TEST_F(Sampler, AClosedInputDesktopIsTheLockScreen) {
  desktop.desktop_open = false;
  start();
  activity::set_tracking(engine, TrackingSettings{true, 5, 0, true, true});
  tick();
  auto held = engine.lock();
  EXPECT_EQ(held->changes.back().status, activity::ActivityStatus::Idle);
  EXPECT_EQ(held->open_bucket->active_ticks, 0u);
}

TEST_F(Sampler, ProbeFailuresGiveNoRecord) {
  struct Case {
    const char* what;
    std::function<void(FakeDesktop&)> inject;
  };
  const Case cases[] = {
      {"no window", [](FakeDesktop& d) { d.window.reset(); }},
      {"no process", [](FakeDesktop& d) { d.pid = 0; }},
      {"no image path", [](FakeDesktop& d) { d.path.reset(); }},
      {"own popover", [](FakeDesktop& d) { d.path = "D:\\other\\TAVELIN-tracker.exe"; }},
  };
  for (const auto& c : cases) {
    Guarded<Engine> fresh;
    FakeDesktop d;
    d.engine = &fresh;
    c.inject(d);
    auto p = d.probes();
    SamplerState s = start_sampler(p);
    EXPECT_EQ(probe_foreground(p, s), std::nullopt) << c.what;
  }
}

TEST_F(Sampler, TheTrackersOwnPopoverDoesNotBreakARun) {
  start();
  activity::set_tracking(engine, TrackingSettings{true, 5, 0, true, true});
  tick();
  desktop.path = "C:\\Apps\\slack.exe";
  desktop.title = "general";
  tick();
  desktop.path = desktop.own_path;
  tick();
  desktop.path = "C:\\Apps\\slack.exe";
  tick();
  EXPECT_EQ(engine.lock()->current_record.app, "VS Code");
  tick();
  EXPECT_EQ(engine.lock()->current_record.app, "Slack");
}

TEST_F(Sampler, ChromeReadsTheAddressBarAndOtherBrowsersDoNot) {
  FakeUIAutomation automation;
  auto top = testing::fake_node("Chrome window", 50032);
  auto bar = testing::fake_node(std::string(kAddressBarName), platform::kEditControlTypeId);
  bar->value = "https://github.com/tavelin/tracker";
  top->add(bar);
  automation.windows[kWindow] = top;
  desktop.automation = &automation;
  start();

  desktop.path = "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe";
  desktop.title = "tavelin/tracker - Google Chrome";
  auto record = probe_foreground(probes, state);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->app, "Chrome");
  EXPECT_EQ(record->detail, "github.com");
  EXPECT_EQ(record->kind, "code");
  EXPECT_EQ(automation.element_from_handle_calls, 1);

  desktop.path = "C:\\Program Files\\Mozilla Firefox\\firefox.exe";
  desktop.title = "tavelin/tracker — Mozilla Firefox";
  record = probe_foreground(probes, state);
  EXPECT_EQ(record->detail, "tavelin/tracker");
  EXPECT_EQ(record->kind, std::nullopt);
  EXPECT_EQ(automation.element_from_handle_calls, 1);
}

TEST_F(Sampler, WithoutAutomationChromeIsClassifiedByItsTitle) {
  start();
  desktop.path = "/opt/google/chrome/chrome";
  desktop.title = "Inbox - Google Chrome";
  auto record = probe_foreground(probes, state);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->detail, "Inbox");
  EXPECT_EQ(record->kind, std::nullopt);
  ASSERT_TRUE(state.cache.has_value());  // the attempt is cached all the same
}

TEST_F(Sampler, SwitchingTrackingOffBetweenTheTwoHoldsIsHonoured) {
  start();
  activity::set_tracking(engine, TrackingSettings{true, 5, 0, true, true});
  tick();
  drain();
  desktop.between_holds = [this] { activity::set_tracking(engine, TrackingSettings{false, 5, 0, true, true}); };
  desktop.title = "other";
  tick();
  desktop.between_holds = nullptr;
  auto held = engine.lock();
  EXPECT_FALSE(held->tracking);
  EXPECT_TRUE(held->changes.empty());
  EXPECT_FALSE(held->last_tick_ms.has_value());
  ASSERT_EQ(held->closed_buckets.size(), 1u);
  EXPECT_EQ(held->closed_buckets[0].total_ticks, 1u);  // the second tick was dropped
}

TEST_F(Sampler, DiscardingBetweenTheTwoHoldsIsHonoured) {
  start();
  activity::set_tracking(engine, TrackingSettings{true, 5, 0, true, true});
  desktop.between_holds = [this] { activity::discard_observations(engine); };
  tick();
  EXPECT_EQ(drain(), nlohmann::json::parse(R"({"changes":[],"samples":[]})"));
}

TEST_F(Sampler, FlagsChangedBetweenTheHoldsTakeEffectForTheUpdate) {
  start();
  activity::set_tracking(engine, TrackingSettings{true, 5, 0, true, true});
  tick();
  desktop.between_holds = [this] { activity::set_tracking(engine, TrackingSettings{true, 5, 0, false, false}); };
  tick();
  auto held = engine.lock();
  EXPECT_FALSE(held->current_record.app.has_value());
  ASSERT_EQ(held->changes.size(), 2u);
  EXPECT_FALSE(held->changes[1].record.app.has_value());
  EXPECT_EQ(held->open_bucket->total_ticks, 1u);  // activity was off for the update
}

TEST_F(Sampler, APoisonedLockIsStillUsed) {
  start();
  activity::set_tracking(engine, TrackingSettings{true, 5, 0, true, true});
  engine.mark_poisoned();
  tick();
  EXPECT_EQ(engine.lock()->changes.size(), 1u);
}

TEST_F(Sampler, EmptyProbesGiveNeutralValues) {
  SamplerProbes none;
  SamplerState s = start_sampler(none);
  EXPECT_EQ(s.own_exe_name, "");
  EXPECT_EQ(s.automation, nullptr);
  activity::set_tracking(engine, TrackingSettings{true, 5, 0, true, true});
  sampler_tick(engine, none, s);
  auto held = engine.lock();
  ASSERT_EQ(held->changes.size(), 1u);
  EXPECT_EQ(held->changes[0].status, activity::ActivityStatus::Idle);  // no input desktop: locked
  EXPECT_FALSE(held->changes[0].record.app.has_value());
}

}  // namespace
}  // namespace tavelin::foreground
