#include "app/single_instance.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace tavelin::app {
namespace {

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }
using namespace std::string_literals;

TEST(CopyData, NamesCarryTheSuffixes) {
  auto names = single_instance_names("com.tavelin.tracker");
  EXPECT_EQ(names.mutex, "com.tavelin.tracker-sim");
  EXPECT_EQ(names.window_class, "com.tavelin.tracker-sic");
  EXPECT_EQ(names.window_name, "com.tavelin.tracker-siw");
}

TEST(CopyData, BuildsTheNulForm) {
  EXPECT_EQ(build_copydata_payload("C:\\Work", {"C:\\Apps\\tavelin.exe", "--minimized"}),
            bytes("C:\\Work\0C:\\Apps\\tavelin.exe\0--minimized"s));
  EXPECT_EQ(build_copydata_payload("", {}), bytes(""));
  EXPECT_EQ(build_copydata_payload("/w", {"a\xFF"}), bytes("/w\0a\xEF\xBF\xBD"s));  // made valid text
}

TEST(CopyData, ParsesBothForms) {
  struct Case {
    std::uint64_t data;
    std::string payload;
    std::optional<ForwardedLaunch> launch;
  } cases[] = {
      {1543, "C:\\Work\0prog\0--minimized"s, ForwardedLaunch{"C:\\Work", {"prog", "--minimized"}}},
      {1543, "", ForwardedLaunch{"", {}}},
      {1543, "\0"s, ForwardedLaunch{"", {""}}},
      {1543, "/w\0a|b\0"s, ForwardedLaunch{"/w", {"a|b", ""}}},
      {1542, "C:\\Work|a|b\0more|bytes"s, ForwardedLaunch{"C:\\Work", {"a", "b"}}},
      {1542, "only", ForwardedLaunch{"only", {}}},
      {1542, "\0ignored"s, ForwardedLaunch{"", {}}},
      {1543, "\xC3\0\xE2\x82|x\xF0\x9F\x98\x80"s, ForwardedLaunch{"\xEF\xBF\xBD", {"\xEF\xBF\xBD|x\xF0\x9F\x98\x80"}}},
      {1542, "\xE2|\xE2\x82"s, ForwardedLaunch{"\xEF\xBF\xBD", {"\xEF\xBF\xBD"}}},
      {7, "C:\\Work", std::nullopt},
      {0, "", std::nullopt},
  };
  for (const Case& c : cases) {
    auto payload = bytes(c.payload);
    EXPECT_EQ(parse_copydata(c.data, payload), c.launch) << c.data << " " << ::testing::PrintToString(c.payload);
  }
}

TEST(CopyData, WindowProcedureAnswersOneAndCallsBackOnlyForKnownForms) {
  int calls = 0;
  ForwardedLaunch seen;
  SecondInstanceCallback callback = [&](const std::vector<std::string>& args, const std::string& folder) {
    ++calls;
    seen = {folder, args};
  };
  EXPECT_EQ(instance_window_proc(callback, 7, bytes("x")), 1);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(instance_window_proc(callback, 1543, bytes("/home\0--minimized"s)), 1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, (ForwardedLaunch{"/home", {"--minimized"}}));
  EXPECT_EQ(instance_window_proc(callback, 1543, {}), 1);  // a null payload reads as empty
  EXPECT_EQ(seen, (ForwardedLaunch{"", {}}));

  int shown = 0;
  on_second_instance([&] { ++shown; })({"prog", "--minimized"}, "/w");
  EXPECT_EQ(shown, 1);  // the arguments do not matter
}

class SingleInstanceRuntime : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old;
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
  }
  void TearDown() override {
    if (saved_) ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
  }
  testing::TempDir runtime_;
  std::optional<std::string> saved_;
};

TEST_F(SingleInstanceRuntime, FirstInstanceReceivesWhatASenderForwards) {
  std::vector<ForwardedLaunch> received;
  std::mutex mutex;
  // Tasks run at once on the listener's thread: there is no UI loop here.
  auto setup = single_instance_setup(
      "com.tavelin.test", {"prog"},
      [&](const std::vector<std::string>& args, const std::string& folder) {
        std::lock_guard lock(mutex);
        received.push_back({folder, args});
      },
      [](std::function<void()> task) { task(); });
  ASSERT_FALSE(setup.must_exit);
  ASSERT_TRUE(setup.instance && setup.instance->mutex && setup.instance->window);

  auto names = single_instance_names("com.tavelin.test");
  auto window = platform::find_instance_window(names.window_class, names.window_name);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->owner_process(), static_cast<std::uint32_t>(::getpid()));
  auto payload = build_copydata_payload("/work", {"prog", "--minimized"});
  EXPECT_EQ(window->send_copy_data(COPYDATA_ARGS_NUL, payload, std::chrono::seconds(5)), 1);
  auto other = platform::find_instance_window(names.window_class, names.window_name);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->send_copy_data(99, payload, std::chrono::seconds(5)), 1);  // answered, ignored
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], (ForwardedLaunch{"/work", {"prog", "--minimized"}}));
  }

  // While the mutex is held, a launch that finds no window runs on as an
  // ordinary instance.
  auto ordinary = single_instance_setup("com.tavelin.test", {"prog"}, {}, {});
  EXPECT_TRUE(ordinary.must_exit);  // the window exists: hand over
  setup.instance->window.reset();
  ordinary = single_instance_setup("com.tavelin.test", {"prog"}, {}, {});
  EXPECT_FALSE(ordinary.must_exit);
  EXPECT_FALSE(ordinary.instance);

  release_single_instance(*setup.instance);
  EXPECT_FALSE(platform::find_instance_window(names.window_class, names.window_name));
  auto again = platform::create_named_mutex(names.mutex);
  EXPECT_EQ(again.creation, platform::MutexCreation::created);
}

// Two real processes: the probe program runs the start hook and a GLib loop.
struct Process {
  pid_t pid = -1;
  int out = -1;
};

Process launch(const std::vector<std::string>& args, const std::string& folder) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipe_fds[1], 1);
    ::close(pipe_fds[0]);
    if (::chdir(folder.c_str()) != 0) ::_exit(90);
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(91);
  }
  ::close(pipe_fds[1]);
  return {pid, pipe_fds[0]};
}

std::string read_line(int fd) {
  std::string line;
  char c;
  while (::read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
  return line;
}

int wait_exit(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SingleInstanceRuntime, SecondProcessHandsOverAndExitsZero) {
  testing::TempDir work;
  const std::string out = (work.path() / "received").string();
  const std::string probe = SINGLE_INSTANCE_PROBE;
  Process first = launch({probe, "com.tavelin.twoproc", out}, "/");
  ASSERT_EQ(read_line(first.out), "first");

  const std::string folder = (work.path() / "second folder").string();
  std::filesystem::create_directories(folder);
  Process second = launch({probe, "com.tavelin.twoproc", out, "--minimized", "\xC3\xBCn\xC3\xAF"}, folder);
  EXPECT_EQ(read_line(second.out), "second");
  EXPECT_EQ(wait_exit(second.pid), 0);
  EXPECT_EQ(wait_exit(first.pid), 0);  // it quits after the first hand-over

  std::ifstream in(out, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, folder + "\n" + probe + "\ncom.tavelin.twoproc\n" + out + "\n--minimized\n\xC3\xBCn\xC3\xAF\n");

  // The first quit released everything: the next launch is a first instance.
  Process third = launch({probe, "com.tavelin.twoproc", out}, "/");
  EXPECT_EQ(read_line(third.out), "first");
  ::kill(third.pid, SIGKILL);
  wait_exit(third.pid);
  // Killed, it released the mutex by dying.
  Process fourth = launch({probe, "com.tavelin.twoproc", out}, "/");
  EXPECT_EQ(read_line(fourth.out), "first");
  ::kill(fourth.pid, SIGTERM);
  wait_exit(fourth.pid);
  ::close(first.out);
  ::close(second.out);
  ::close(third.out);
  ::close(fourth.out);
}

}  // namespace
}  // namespace tavelin::app
