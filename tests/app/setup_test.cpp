#include <gtest/gtest.h>

#include <fstream>

#include "app/handlers.h"
#include "app/run.h"
#include "commands/shared_values.h"
#include "shell/fake_shell.h"
#include "support/temp_dir.h"

namespace tavelin::app {
namespace {

namespace fs = std::filesystem;

class SetupTest : public ::testing::Test {
 protected:
  SetupTest() {
    setenv("XDG_DATA_HOME", temp.path().c_str(), 1);
    folder = temp.path() / "com.tavelin.tracker";
    app.manage(hide_on_blur);
    app.manage(std::make_shared<commands::LastHide>());
    app.monitors = {testing::monitor_at({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0)};
    window = app.add_window("main");
    effects.workers = [this](shell::App&, activity::SharedEngine, fs::path shots) {
      shots_given = shots;
      Workers workers;
      workers.retention = [this] { ++threads; };
      workers.sampler = [this] { ++threads; };
      workers.update = [this] { ++threads; };
      return workers;
    };
    effects.enable_start_at_login = [this](shell::App&) -> Status {
      ++enables;
      return enable_result;
    };
    set_process_arguments(0, nullptr);
  }

  Status setup() { return setup_app(app, engine, effects); }
  void wait_for_threads(int n) {
    for (int i = 0; i < 1000 && threads.load() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  testing::TempDir temp;
  testing::FakeApp app;
  std::shared_ptr<commands::HideOnBlur> hide_on_blur = std::make_shared<commands::HideOnBlur>();
  activity::SharedEngine engine = make_shared_guarded<activity::Engine>();
  std::shared_ptr<testing::FakeWindow> window;
  SetupEffects effects;
  fs::path folder;
  fs::path shots_given;
  std::atomic<int> threads{0};
  int enables = 0;
  Status enable_result;
};

TEST_F(SetupTest, FirstRunMakesTrayFolderAndMarkerAndShowsThePopover) {
  ASSERT_TRUE(setup());
  auto tray = app.fake_tray("main");
  ASSERT_TRUE(tray);
  EXPECT_EQ(tray->options.tooltip, "Tavelin: clocked out");
  EXPECT_EQ(tray->options.icon.width, 64u);
  ASSERT_TRUE(tray->options.menu);
  ASSERT_EQ(tray->options.menu->items.size(), 1u);
  EXPECT_EQ(tray->options.menu->items[0].id, "quit");
  EXPECT_EQ(tray->options.menu->items[0].text, "Quit Tavelin");
  EXPECT_TRUE(tray->options.menu->items[0].enabled);
  EXPECT_FALSE(tray->options.menu_on_left_click);

  EXPECT_TRUE(fs::is_directory(folder));
  std::ifstream marker(folder / "autostart-initialised");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(marker), {}), "1");
  EXPECT_EQ(enables, 1);
  EXPECT_EQ(shots_given, folder / "shots");
  EXPECT_FALSE(fs::exists(folder / "shots"));  // only its path is passed on
  wait_for_threads(3);
  EXPECT_EQ(threads.load(), 3);
  EXPECT_TRUE(hide_on_blur->on.load());
  EXPECT_TRUE(window->visible);
  EXPECT_EQ(window->focus_calls, 1);

  // The focus-loss handler is attached to the window.
  window->emit({shell::WindowEvent::Kind::Focused, false});
  EXPECT_FALSE(window->visible);
}

TEST_F(SetupTest, StartAtLoginIsSwitchedOnOnceEvenWhenItFails) {
  enable_result = fail("Access is denied. (0x80070005)");
  ASSERT_TRUE(setup());
  EXPECT_EQ(enables, 1);
  EXPECT_TRUE(fs::exists(folder / "autostart-initialised"));
  testing::FakeApp second;
  second.manage(hide_on_blur);
  ASSERT_TRUE(setup_app(second, engine, effects));
  EXPECT_EQ(enables, 1);
}

TEST_F(SetupTest, KeepOpenFileOrFolderMeansStayOpen) {
  for (bool as_folder : {false, true}) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (as_folder) fs::create_directory(folder / "keep-open");
    else std::ofstream(folder / "keep-open") << "1";
    testing::FakeApp fresh;
    fresh.manage(hide_on_blur);
    hide_on_blur->on = true;
    ASSERT_TRUE(setup_app(fresh, engine, effects));
    EXPECT_FALSE(hide_on_blur->on.load()) << as_folder;
  }
}

TEST_F(SetupTest, MinimizedKeepsThePopoverHidden) {
  char program[] = "/opt/tavelin/tavelin-tracker";
  char flag[] = "--minimized";
  char* argv[] = {program, flag};
  set_process_arguments(2, argv);
  ASSERT_TRUE(setup());
  EXPECT_FALSE(window->visible);
  EXPECT_EQ(window->show_calls, 0);
}

TEST_F(SetupTest, ABlockedDataFolderFailsBeforeAnyThreadStarts) {
  { std::ofstream(folder) << "not a folder"; }
  auto failed = setup();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Not a directory (os error 20)");
  EXPECT_EQ(threads.load(), 0);
  EXPECT_EQ(enables, 0);
  EXPECT_FALSE(window->visible);
}

TEST_F(SetupTest, ATrayThatCannotBeMadeFailsTheSetup) {
  app.fail_tray = "no tray host";
  auto failed = setup();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "no tray host");
  EXPECT_FALSE(fs::exists(folder));
}

TEST(MinimizedFlagTest, OnlyTheExactArgumentCounts) {
  struct Case {
    std::vector<std::string> arguments;
    bool minimized;
  };
  const Case cases[] = {
      {{"tracker"}, false},
      {{"tracker", "--minimized"}, true},
      {{"--minimized"}, true},  // the program's own path counts too
      {{"tracker", "--MINIMIZED"}, false},
      {{"tracker", "-minimized"}, false},
      {{"tracker", "--minimized "}, false},
      {{"tracker", "--minimized=1"}, false},
      {{"tracker", "\xff\xfe", "x"}, false},
      {{"tracker", "\xff", "--minimized"}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(has_minimized_flag(c.arguments), c.minimized) << c.arguments.back();
}

}  // namespace
}  // namespace tavelin::app
