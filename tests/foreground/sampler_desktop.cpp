// The sampler against a real X11 desktop (Xvfb with openbox): real windows
// of a small test program, XScreenSaver idleness reset by xdotool, and the
// changes drained through take_observations. The suite runs alone (CTest
// RUN_SERIAL), so that no other suite's window takes the focus meanwhile.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "activity/commands.h"
#include "foreground/sampler.h"

namespace tavelin::foreground {
namespace {

using namespace std::chrono_literals;
using activity::TrackingSettings;

// One window of the test program, talked to over its stdin and stdout.
class TestWindow {
 public:
  explicit TestWindow(const std::string& title) {
    int to_child[2];
    int from_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_child[0], 0);
      dup2(from_child[1], 1);
      close(to_child[1]);
      close(from_child[0]);
      execl(TAVELIN_TEST_WINDOW, TAVELIN_TEST_WINDOW, title.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    input_ = fdopen(to_child[1], "w");
    output_ = fdopen(from_child[0], "r");
    const std::string id = read_line();
    if (!id.empty()) window_ = std::stoull(id);
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
  ~TestWindow() {
    if (input_) fclose(input_);
    if (output_) fclose(output_);
    if (pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }

  platform::WindowHandle window() const { return window_; }

  void send(const std::string& command) {
    std::fprintf(input_, "%s\n", command.c_str());
    std::fflush(input_);
    read_line();  // "ok": the request has reached the X server
  }

 private:
  std::string read_line() {
    char buffer[64] = {};
    if (!output_ || !std::fgets(buffer, sizeof buffer, output_)) return {};
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
  }

  pid_t pid_ = -1;
  FILE* input_ = nullptr;
  FILE* output_ = nullptr;
  platform::WindowHandle window_ = 0;
};

class SamplerDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X11 display (run inside scripts/desktop-session)";
    probes = system_probes();
    probes.sleep = nullptr;  // the test paces the ticks itself
    state = start_sampler(probes);
  }

  // Waits until the window manager has brought `window` to the front.
  bool in_front(platform::WindowHandle window) {
    for (int i = 0; i < 200; ++i) {
      if (probes.foreground_window() == window) return true;
      std::this_thread::sleep_for(25ms);
    }
    return false;
  }

  void tick() { sampler_tick(engine, probes, state); }
  nlohmann::json drain() { return nlohmann::json::parse(activity::take_observations(engine)); }

  Guarded<activity::Engine> engine;
  SamplerProbes probes;
  SamplerState state;
};

TEST_F(SamplerDesktop, ProbesReadTheForegroundWindowOfTheDesktop) {
  TestWindow window("Quarterly plan \xE2\x80\x94 draft");
  ASSERT_NE(window.window(), 0u);
  ASSERT_TRUE(in_front(window.window()));
  auto record = probe_foreground(probes, state);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->app, "Foreground test window");
  EXPECT_EQ(record->detail, "Quarterly plan \xE2\x80\x94 draft");
  EXPECT_EQ(record->kind, std::nullopt);
  EXPECT_NE(state.own_exe_name, "");
  EXPECT_EQ(state.automation, nullptr);
}

TEST_F(SamplerDesktop, AdoptsANewWindowOnItsThirdSightingAndDrainsTheChanges) {
  TestWindow first("Alpha notes");
  ASSERT_TRUE(in_front(first.window()));
  activity::set_tracking(engine, TrackingSettings{true, 5, 0, true, true});
  tick();

  TestWindow second("Beta sheet");
  ASSERT_TRUE(in_front(second.window()));
  tick();
  tick();
  EXPECT_EQ(engine.lock()->current_record.detail, "Alpha notes");
  tick();
  EXPECT_EQ(engine.lock()->current_record.detail, "Beta sheet");

  // A new title is a new record, adopted the same way.
  second.send("title Beta sheet (edited)");
  tick();
  tick();
  tick();

  first.send("activate");
  ASSERT_TRUE(in_front(first.window()));
  tick();
  second.send("activate");
  ASSERT_TRUE(in_front(second.window()));
  tick();  // alternating windows are never adopted

  auto batch = drain();
  ASSERT_EQ(batch["changes"].size(), 3u) << batch.dump();
  EXPECT_EQ(batch["changes"][0]["detail"], "Alpha notes");
  EXPECT_EQ(batch["changes"][1]["detail"], "Beta sheet");
  EXPECT_EQ(batch["changes"][2]["detail"], "Beta sheet (edited)");
  for (const auto& change : batch["changes"]) {
    EXPECT_EQ(change["app"], "Foreground test window");
    EXPECT_EQ(change["status"], "working");
    EXPECT_FALSE(change.contains("kind"));
  }
  ASSERT_EQ(batch["samples"].size(), 1u);
}

TEST_F(SamplerDesktop, IdlenessComesFromTheScreenSaverCounter) {
  TestWindow window("Idle check");
  ASSERT_TRUE(in_front(window.window()));
  activity::set_tracking(engine, TrackingSettings{true, 5, 0, true, true});

  ASSERT_EQ(std::system("xdotool mousemove 10 10 && xdotool mousemove 40 40"), 0);
  tick();  // input just now: active
  std::this_thread::sleep_for(1500ms);
  tick();  // no input since the last tick: inactive
  ASSERT_EQ(std::system("xdotool mousemove 80 80"), 0);
  std::this_thread::sleep_for(100ms);
  tick();  // active again

  auto held = engine.lock();
  ASSERT_EQ(held->active_ring.size(), 3u);
  EXPECT_TRUE(held->active_ring[0]);
  EXPECT_FALSE(held->active_ring[1]);
  EXPECT_TRUE(held->active_ring[2]);
  EXPECT_EQ(held->recent_activity_pct(), 67u);
}

TEST_F(SamplerDesktop, TheIdleCounterGrowsAndResets) {
  ASSERT_EQ(std::system("xdotool mousemove 20 20 && xdotool mousemove 30 30"), 0);
  const auto idle_now = [&] { return probes.tick_count() - probes.last_input_tick().value_or(probes.tick_count()); };
  ASSERT_TRUE(probes.last_input_tick().has_value());
  EXPECT_LT(idle_now(), 500u);
  std::this_thread::sleep_for(1200ms);
  EXPECT_GE(idle_now(), 1000u);
  ASSERT_EQ(std::system("xdotool key shift"), 0);
  std::this_thread::sleep_for(50ms);
  EXPECT_LT(idle_now(), 500u);
}

}  // namespace
}  // namespace tavelin::foreground
