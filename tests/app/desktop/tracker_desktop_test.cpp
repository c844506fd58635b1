// The real program on a private display with a tray host: it starts, shows
// its popover or not, toggles it from the tray icon, quits from the tray
// menu with exit code 0, and ends with 101 when its data folder is blocked.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string shell_output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return condition();
}

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// The program's visible windows named "Tavelin": the popover and the tray
// icon's own small window inside the tray host.
std::vector<Geometry> visible_windows(pid_t pid) {
  std::vector<Geometry> found;
  std::istringstream ids(shell_output("xdotool search --onlyvisible --name '^Tavelin$' 2>/dev/null"));
  for (std::string id; ids >> id;) {
    std::string info = shell_output("xwininfo -id " + id + " 2>/dev/null");
    Geometry g;
    auto read = [&](const char* label, int& value) {
      auto at = info.find(label);
      if (at != std::string::npos) value = std::atoi(info.c_str() + at + std::strlen(label));
    };
    read("Absolute upper-left X:", g.x);
    read("Absolute upper-left Y:", g.y);
    read("Width:", g.width);
    read("Height:", g.height);
    if (g.width > 0) found.push_back(g);
  }
  (void)pid;
  return found;
}

std::optional<Geometry> popover(pid_t pid) {
  for (auto& g : visible_windows(pid))
    if (g.width == 360) return g;
  return std::nullopt;
}

std::optional<Geometry> tray_icon(pid_t pid) {
  for (auto& g : visible_windows(pid))
    if (g.width < 100 && g.height < 100) return g;
  return std::nullopt;
}

void click(const Geometry& g, int button) {
  shell_output("xdotool mousemove " + std::to_string(g.x + g.width / 2) + " " + std::to_string(g.y + g.height / 2) +
               " click " + std::to_string(button));
}

class Tracker {
 public:
  explicit Tracker(std::vector<std::string> arguments) {
    std::vector<char*> argv{const_cast<char*>(TAVELIN_TRACKER)};
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    stderr_path_ = fs::temp_directory_path() / ("tavelin-stderr-" + std::to_string(getpid()));
    posix_spawn_file_actions_addopen(&actions, 2, stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(posix_spawn(&pid_, TAVELIN_TRACKER, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    arguments_ = std::move(arguments);
  }
  ~Tracker() {
    if (!status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    fs::remove(stderr_path_);
  }

  pid_t pid() const { return pid_; }
  // The exit code once the process ended within the limit.
  std::optional<int> exit_code(std::chrono::milliseconds limit = 20s) {
    eventually([&] {
      int status = 0;
      if (!status_ && waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
      return status_.has_value();
    }, limit);
    if (!status_ || !WIFEXITED(*status_)) return std::nullopt;
    return WEXITSTATUS(*status_);
  }
  std::string error_output() const {
    std::ifstream in(stderr_path_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  pid_t pid_ = 0;
  std::optional<int> status_;
  fs::path stderr_path_;
  std::vector<std::string> arguments_;
};

fs::path data_folder() { return fs::path(std::getenv("XDG_DATA_HOME")) / "com.tavelin.tracker"; }

TEST(TrackerDesktopTest, StartsWithTrayIconAndPopoverInTheCorner) {
  Tracker tracker({});
  ASSERT_TRUE(eventually([&] { return popover(tracker.pid()).has_value(); })) << tracker.error_output();
  ASSERT_TRUE(eventually([&] { return tray_icon(tracker.pid()).has_value(); }));
  auto shown = *popover(tracker.pid());
  // Work area 1920 x (1080 - 32 of the tray host's strut); margin 12.
  EXPECT_EQ(shown.x + shown.width, 1920 - 12);
  EXPECT_EQ(shown.y + shown.height, 1048 - 12);
  EXPECT_TRUE(fs::exists(data_folder() / "autostart-initialised"));
}

TEST(TrackerDesktopTest, MinimizedShowsOnlyTheTrayIconAndTheTrayTogglesThePopover) {
  Tracker tracker({"--minimized"});
  ASSERT_TRUE(eventually([&] { return tray_icon(tracker.pid()).has_value(); })) << tracker.error_output();
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(popover(tracker.pid()));

  auto icon = *tray_icon(tracker.pid());
  // The right button opens the menu and does not toggle the popover.
  click(icon, 3);
  std::this_thread::sleep_for(500ms);
  shell_output("xdotool key Escape");
  EXPECT_FALSE(popover(tracker.pid()));

  click(icon, 1);
  ASSERT_TRUE(eventually([&] { return popover(tracker.pid()).has_value(); }));
  std::this_thread::sleep_for(500ms);
  click(icon, 1);
  ASSERT_TRUE(eventually([&] { return !popover(tracker.pid()).has_value(); }));
  std::this_thread::sleep_for(500ms);
  click(icon, 1);
  ASSERT_TRUE(eventually([&] { return popover(tracker.pid()).has_value(); }));
}

TEST(TrackerDesktopTest, QuitFromTheTrayMenuExitsWithZero) {
  Tracker tracker({"--minimized"});
  ASSERT_TRUE(eventually([&] { return tray_icon(tracker.pid()).has_value(); })) << tracker.error_output();
  click(*tray_icon(tracker.pid()), 3);
  std::this_thread::sleep_for(500ms);
  // The menu holds one item, "Quit Tavelin".
  shell_output("xdotool key Down Return");
  EXPECT_EQ(tracker.exit_code(), 0) << tracker.error_output();
  EXPECT_FALSE(tray_icon(tracker.pid()));
}

TEST(TrackerDesktopTest, ABlockedDataFolderEndsStartUpWith101) {
  fs::create_directories(data_folder().parent_path());
  { std::ofstream(data_folder()) << "a file where the folder belongs"; }
  Tracker tracker({});
  EXPECT_EQ(tracker.exit_code(), 101);
  EXPECT_NE(tracker.error_output().find(
                "Failed to setup app: error encountered during setup hook: Not a directory (os error 20)"),
            std::string::npos)
      << tracker.error_output();
}

TEST(TrackerDesktopTest, ASecondLaunchHandsOverAndExitsWithZero) {
  Tracker first({"--minimized"});
  ASSERT_TRUE(eventually([&] { return tray_icon(first.pid()).has_value(); })) << first.error_output();
  Tracker second({"--minimized"});
  EXPECT_EQ(second.exit_code(), 0) << second.error_output();
  // The running instance shows its popover, whatever the second launch's arguments.
  EXPECT_TRUE(eventually([&] { return popover(first.pid()).has_value(); }));
}

}  // namespace
