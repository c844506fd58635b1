#include "app/handlers.h"

#include <gtest/gtest.h>

#include "commands/shared_values.h"
#include "shell/fake_shell.h"

namespace tavelin::app {
namespace {

using namespace std::chrono_literals;
using shell::ButtonState;
using shell::MouseButton;
using shell::TrayEvent;

class HandlersTest : public ::testing::Test {
 protected:
  HandlersTest() {
    app.manage(last_hide);
    app.manage(hide_on_blur);
    app.monitors = {testing::monitor_at({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0)};
    app.cursor = shell::CursorPosition{1900, 1060};
    window = app.add_window("main");
  }

  static TrayEvent click(MouseButton button = MouseButton::Left, ButtonState state = ButtonState::Up,
                         TrayEvent::Kind kind = TrayEvent::Kind::Click) {
    TrayEvent event;
    event.kind = kind;
    event.button = button;
    event.state = state;
    return event;
  }
  void lose_focus() { on_main_window_event(app, {shell::WindowEvent::Kind::Focused, false}); }

  testing::FakeApp app;
  std::shared_ptr<commands::LastHide> last_hide = std::make_shared<commands::LastHide>();
  std::shared_ptr<commands::HideOnBlur> hide_on_blur = std::make_shared<commands::HideOnBlur>();
  std::shared_ptr<testing::FakeWindow> window;
};

TEST_F(HandlersTest, OnlyALeftButtonReleaseToggles) {
  const TrayEvent ignored[] = {
      click(MouseButton::Left, ButtonState::Down),
      click(MouseButton::Right, ButtonState::Up),
      click(MouseButton::Middle, ButtonState::Up),
      click(MouseButton::Left, ButtonState::Up, TrayEvent::Kind::DoubleClick),
      click(MouseButton::Left, ButtonState::Up, TrayEvent::Kind::Enter),
      click(MouseButton::Left, ButtonState::Up, TrayEvent::Kind::Move),
      click(MouseButton::Left, ButtonState::Up, TrayEvent::Kind::Leave),
  };
  for (const auto& event : ignored) on_tray_icon_event(app, event);
  EXPECT_EQ(window->show_calls + window->hide_calls, 0);

  on_tray_icon_event(app, click());
  EXPECT_TRUE(window->visible);
  EXPECT_EQ(window->focus_calls, 1);
  EXPECT_EQ(window->position, (shell::PhysicalPosition{1548, 388}));
  on_tray_icon_event(app, click());
  EXPECT_FALSE(window->visible);
  EXPECT_FALSE(*last_hide->lock());  // a tray hide is not a focus-loss hide
}

TEST_F(HandlersTest, AClickRightAfterAFocusLossHideDoesNotReopen) {
  // Pressing the tray icon takes the focus away from the open popover: it
  // hides, and the release that follows within 300 ms must not reopen it.
  window->visible = true;
  lose_focus();
  EXPECT_FALSE(window->visible);
  ASSERT_TRUE(*last_hide->lock());
  on_tray_icon_event(app, click());
  EXPECT_FALSE(window->visible);

  *last_hide->lock() = std::chrono::steady_clock::now() - 300ms;
  on_tray_icon_event(app, click());
  EXPECT_TRUE(window->visible);
}

TEST_F(HandlersTest, KeepOpenMeansFocusLossDoesNothing) {
  hide_on_blur->on = false;
  window->visible = true;
  lose_focus();
  EXPECT_TRUE(window->visible);
  EXPECT_FALSE(*last_hide->lock());
  on_tray_icon_event(app, click());
  EXPECT_FALSE(window->visible);
}

TEST_F(HandlersTest, FocusGainedAndOtherEventsDoNothing) {
  window->visible = true;
  on_main_window_event(app, {shell::WindowEvent::Kind::Focused, true});
  on_main_window_event(app, {shell::WindowEvent::Kind::CloseRequested, false});
  EXPECT_TRUE(window->visible);
  EXPECT_FALSE(*last_hide->lock());
}

TEST_F(HandlersTest, APoisonedLastHideShowsAndRecordsNothing) {
  *last_hide->lock() = std::chrono::steady_clock::now();
  last_hide->mark_poisoned();
  on_tray_icon_event(app, click());
  EXPECT_TRUE(window->visible);

  auto before = *last_hide->lock();
  lose_focus();
  EXPECT_FALSE(window->visible);
  EXPECT_EQ(*last_hide->lock(), before);
}

TEST_F(HandlersTest, AFailedVisibilityQueryCountsAsHidden) {
  window->visible = true;
  window->fail_visible = "unknown";
  on_tray_icon_event(app, click());
  EXPECT_EQ(window->show_calls, 1);
  EXPECT_EQ(window->hide_calls, 0);
}

TEST_F(HandlersTest, WithoutTheWindowNothingHappens) {
  testing::FakeApp empty;
  empty.manage(last_hide);
  empty.manage(hide_on_blur);
  on_tray_icon_event(empty, click());
  on_main_window_event(empty, {shell::WindowEvent::Kind::Focused, false});
  EXPECT_FALSE(*last_hide->lock());
}

TEST_F(HandlersTest, QuitExitsWithZeroAndOtherItemsDoNothing) {
  on_tray_menu_event(app, {"Quit"});
  on_tray_menu_event(app, {"quit "});
  EXPECT_TRUE(app.exit_codes.empty());
  on_tray_menu_event(app, {"quit"});
  EXPECT_EQ(app.exit_codes, std::vector<int>{0});
}

}  // namespace
}  // namespace tavelin::app
