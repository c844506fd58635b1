#include "commands/popover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shell/fake_shell.h"

namespace tavelin::commands {
namespace {

using shell::PhysicalPosition;
using shell::Rect;
using testing::FakeApp;
using testing::monitor_at;

TEST(PlacementTest, MarginIsTwelveLogicalPixelsRoundedDown) {
  const std::pair<double, std::int32_t> cases[] = {{1.0, 12}, {1.25, 15}, {1.5, 18}, {1.75, 21},
                                                   {2.0, 24}, {1.1, 13}, {0.0, 0}};
  for (auto [scale, margin] : cases) EXPECT_EQ(popover_margin(scale), margin) << scale;
}

TEST(PlacementTest, DoublesBecomeIntegersByTruncationWithSaturation) {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  const std::pair<double, std::int32_t> cases[] = {
      {1.9, 1},     {-1.9, -1},   {0.0, 0},         {std::nan(""), 0},
      {3e9, kMax},  {-3e9, kMin}, {INFINITY, kMax}, {-INFINITY, kMin},
      {2147483646.5, 2147483646}};
  for (auto [value, expected] : cases) EXPECT_EQ(saturating_i32(value), expected) << value;
}

TEST(PlacementTest, BottomRightCornerOfTheWorkArea) {
  struct Case {
    const char* what;
    Rect work;
    shell::PhysicalSize outer;
    double scale;
    PhysicalPosition expected;
  };
  const Case cases[] = {
      {"taskbar at the bottom, scale 1", {0, 0, 1920, 1040}, {360, 640}, 1.0, {1548, 388}},
      {"same monitor at scale 1.5", {0, 0, 1920, 1040}, {540, 960}, 1.5, {1362, 62}},
      {"scale 1.25", {0, 0, 2400, 1300}, {450, 800}, 1.25, {1935, 485}},
      {"scale 1.75", {0, 0, 3360, 1820}, {630, 1120}, 1.75, {2709, 679}},
      {"scale 2", {0, 0, 3840, 2080}, {720, 1280}, 2.0, {3096, 776}},
      {"monitor left of the primary", {-1920, 0, 1920, 1040}, {360, 640}, 1.0, {-372, 388}},
      {"monitor above the primary", {0, -1080, 1920, 1040}, {360, 640}, 1.0, {1548, -692}},
      {"window taller than the work area", {0, 0, 1920, 600}, {360, 640}, 1.0, {1548, 0}},
      {"window exactly work height minus margin", {0, 0, 1920, 652}, {360, 640}, 1.0, {1548, 0}},
      {"window wider than the work area", {100, 50, 300, 1040}, {360, 640}, 1.0, {100, 438}},
      {"taskbar on the left", {48, 0, 1872, 1080}, {360, 640}, 1.0, {1548, 428}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(popover_position(c.work, c.outer, popover_margin(c.scale)), c.expected) << c.what;
}

TEST(PlacementTest, AbsurdSizesClampInsteadOfOverflowing) {
  auto position = popover_position({std::numeric_limits<std::int32_t>::min(), 0, 10, 10}, {4000000000u, 10}, 12);
  EXPECT_EQ(position.x, std::numeric_limits<std::int32_t>::min());
}

TEST(PopoverHeightTest, LimitedTo120Through640) {
  const std::pair<double, double> cases[] = {{50, 120}, {119.99, 120}, {120, 120}, {400, 400},
                                             {400.5, 400.5}, {640, 640}, {1000, 640}, {-5, 120}};
  for (auto [requested, height] : cases) EXPECT_EQ(popover_height(requested), height) << requested;
}

TEST(ReopenGuardTest, ThreeHundredMillisecondsAfterAFocusLossHide) {
  using namespace std::chrono;
  const Instant hidden = Instant(seconds(1000));
  EXPECT_TRUE(reopen_allowed(std::nullopt, hidden));
  EXPECT_FALSE(reopen_allowed(hidden, hidden));
  EXPECT_FALSE(reopen_allowed(hidden, hidden + milliseconds(299)));
  EXPECT_FALSE(reopen_allowed(hidden, hidden + nanoseconds(299'999'999)));
  EXPECT_TRUE(reopen_allowed(hidden, hidden + nanoseconds(300'000'000)));
  EXPECT_TRUE(reopen_allowed(hidden, hidden + seconds(1)));
  EXPECT_TRUE(reopen_allowed(hidden, hidden + seconds(1) + milliseconds(5)));
  // A clock that went backwards counts as no time at all.
  EXPECT_FALSE(reopen_allowed(hidden, hidden - seconds(5)));
}

class PopoverTest : public ::testing::Test {
 protected:
  PopoverTest() {
    app.monitors = {monitor_at({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0),
                    monitor_at({1920, 0, 2880, 1620}, {1920, 0, 2880, 1560}, 1.5)};
    window = app.add_window("main");
  }
  FakeApp app;
  std::shared_ptr<testing::FakeWindow> window;
};

TEST_F(PopoverTest, ShowGoesToTheMonitorUnderThePointerThenFocuses) {
  app.cursor = shell::CursorPosition{2500.7, 300.2};
  window->scale = 1.5;
  show_popover(app);
  EXPECT_TRUE(window->visible);
  EXPECT_EQ(window->focus_calls, 1);
  // Second monitor: work right edge 4800, bottom 1560; outer 540 x 960, margin 18.
  EXPECT_EQ(window->position, (PhysicalPosition{4800 - 558, 1560 - 978}));
}

TEST_F(PopoverTest, MonitorChoiceFallsBackToTheWindowsMonitorThenThePrimary) {
  struct Case {
    const char* what;
    std::optional<shell::CursorPosition> cursor;
    std::optional<shell::Monitor> window_monitor;
    bool monitor_query_fails;
    std::int32_t expected_x;
  };
  const auto second = app.monitors[1];
  const Case cases[] = {
      {"pointer on the first monitor", shell::CursorPosition{10, 10}, second, false, 1548},
      {"pointer on no monitor: the window's", shell::CursorPosition{-50, -50}, second, false, 4800 - 360 - 18},
      {"pointer unreadable: the window's", std::nullopt, second, false, 4800 - 360 - 18},
      {"pointer NaN counts as (0, 0)", shell::CursorPosition{std::nan(""), std::nan("")}, second, false, 1548},
      {"window on none: the primary", std::nullopt, std::nullopt, false, 1548},
      {"window query fails: the primary", std::nullopt, second, true, 1548},
  };
  for (const auto& c : cases) {
    app.cursor = c.cursor;
    window->monitor = c.window_monitor;
    window->fail_monitor = c.monitor_query_fails ? std::optional<std::string>("no") : std::nullopt;
    window->position.reset();
    position_popover(app, Placement::NearCursor);
    ASSERT_TRUE(window->position) << c.what;
    EXPECT_EQ(window->position->x, c.expected_x) << c.what;
  }
}

TEST_F(PopoverTest, FailuresOfTheWindowAreIgnored) {
  app.monitors.clear();
  show_popover(app);  // no monitor: not placed, still shown
  EXPECT_FALSE(window->position);
  EXPECT_TRUE(window->visible);

  app.monitors = {monitor_at({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0)};
  window->fail_outer_size = "no size";
  window->fail_show = "no show";
  window->visible = false;
  show_popover(app);
  EXPECT_FALSE(window->position);
  EXPECT_EQ(window->focus_calls, 2);

  FakeApp empty;
  show_popover(empty);  // no window at all: nothing happens
}

TEST_F(PopoverTest, FitSizesTheWindowAndKeepsItOnItsMonitor) {
  window->monitor = app.monitors[0];
  app.cursor = shell::CursorPosition{3000, 100};  // on the other monitor
  ASSERT_TRUE(fit_popover(app, 400.5));
  EXPECT_EQ(window->size, (shell::LogicalSize{360, 400.5}));
  ASSERT_TRUE(window->position);
  EXPECT_EQ(*window->position, (PhysicalPosition{1548, 1040 - 401 - 12}));

  ASSERT_TRUE(fit_popover(app, 50));
  EXPECT_EQ(window->size.height, 120);
  ASSERT_TRUE(fit_popover(app, 1000));
  EXPECT_EQ(window->size.height, 640);
}

TEST_F(PopoverTest, FitFailures) {
  window->fail_size = "the size was refused";
  auto failed = fit_popover(app, 300);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "the size was refused");

  FakeApp empty;
  auto none = fit_popover(empty, 300);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "no_window");
}

TEST_F(PopoverTest, HideTouchesNoLastHide) {
  window->visible = true;
  hide_popover(app);
  EXPECT_FALSE(window->visible);
  FakeApp empty;
  hide_popover(empty);
}

}  // namespace
}  // namespace tavelin::commands
