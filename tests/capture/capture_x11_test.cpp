// A real capture: a private Xvfb screen split by XRandR into two monitors of
// different sizes, painted with known colours, captured through the X11
// stand-in and decoded again.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webp/decode.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "capture/monitor_capture.h"
#include "support/fake_registry.h"
#include "support/temp_dir.h"

// Last, since Xlib defines macros (None, Status, Bool) that other headers use as names.
#include <X11/Xlib.h>

extern char** environ;

namespace tavelin::capture {
namespace {

namespace fs = std::filesystem;

// An Xvfb of our own, on the first free display it finds (-displayfd), kept
// from resetting when the last client leaves so that monitors set by xrandr stay.
class PrivateXvfb {
 public:
  explicit PrivateXvfb(const std::string& screen) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd_text = std::to_string(fds[1]);
    std::vector<std::string> args{"Xvfb", "-displayfd", fd_text, "-screen", "0", screen, "-nolisten", "tcp",
                                  "-noreset"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~PrivateXvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// Paints a rectangle of the root window, which Xvfb keeps in its frame buffer.
void paint(Display* display, int x, int y, int width, int height, unsigned long rgb) {
  GC gc = XCreateGC(display, DefaultRootWindow(display), 0, nullptr);
  XSetForeground(display, gc, rgb);
  XFillRectangle(display, DefaultRootWindow(display), gc, x, y, width, height);
  XFreeGC(display, gc);
  XSync(display, False);
}

struct Decoded {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  std::array<int, 3> rgb(int x, int y) const {
    const std::uint8_t* p = rgba.data() + (std::size_t(y) * width + x) * 4;
    return {p[0], p[1], p[2]};
  }
};

Decoded decode_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  Decoded decoded;
  if (std::uint8_t* rgba = WebPDecodeRGBA(bytes.data(), bytes.size(), &decoded.width, &decoded.height)) {
    decoded.rgba.assign(rgba, rgba + std::size_t(decoded.width) * decoded.height * 4);
    WebPFree(rgba);
  }
  return decoded;
}

void expect_near(std::array<int, 3> actual, std::array<int, 3> expected, const char* where) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(actual[c], expected[c], 8) << where << " channel " << c;
}

class X11Capture : public ::testing::Test {
 protected:
  void start(const std::string& screen) {
    xvfb = std::make_unique<PrivateXvfb>(screen);
    ASSERT_FALSE(xvfb->display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", xvfb->display().c_str(), 1);
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
  }
  void TearDown() override {
    if (display) XCloseDisplay(display);
  }

  std::unique_ptr<PrivateXvfb> xvfb;
  Display* display = nullptr;
  testing::TempDir dir;
  testing::FakeRegistry registry;  // no build number: counted as old
};

TEST_F(X11Capture, TwoMonitorsOfDifferentSizesMakeOneScaledPicture) {
  start("3840x1200x24");
  run("xrandr --setmonitor left 1920/508x1080/286+0+0 screen");
  run("xrandr --setmonitor right 1920/508x1200/317+1920+0 none");
  paint(display, 0, 0, 3840, 1200, 0xffffff);  // below the left monitor: on no monitor
  paint(display, 0, 0, 1920, 1080, 0xff0000);
  paint(display, 1920, 0, 1920, 1200, 0x0000ff);
  paint(display, 1920, 1100, 100, 100, 0x00ff00);

  std::unique_ptr<platform::ScreenSource> screen = platform::open_screen_source();
  Result<std::vector<MonitorShot>> shots = capture_monitors({*screen, registry});
  ASSERT_TRUE(shots) << shots.error();
  ASSERT_EQ(shots->size(), 2u);
  std::vector<std::pair<int, int>> sizes;
  for (const MonitorShot& shot : *shots) sizes.emplace_back(shot.image.width, shot.image.height);
  EXPECT_TRUE((sizes == std::vector<std::pair<int, int>>{{1920, 1080}, {1920, 1200}} ||
               sizes == std::vector<std::pair<int, int>>{{1920, 1200}, {1920, 1080}}));

  Result<ShotFile> file = capture_all_monitors(dir.path() / "shots", "1-2", {*screen, registry});
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(fs::file_size(file->path), file->size);
  const Decoded decoded = decode_file(file->path);
  ASSERT_EQ(decoded.width, 1920);
  ASSERT_EQ(decoded.height, 600);  // 3840 x 1200 halved
  expect_near(decoded.rgb(480, 270), {255, 0, 0}, "left monitor");
  expect_near(decoded.rgb(1440, 300), {0, 0, 255}, "right monitor");
  expect_near(decoded.rgb(985, 575), {0, 255, 0}, "right monitor's lower corner");
  expect_near(decoded.rgb(480, 580), {0, 0, 0}, "below the shorter monitor");
}

TEST_F(X11Capture, OneWholeScreenWithoutUserMonitors) {
  start("1280x720x24");
  paint(display, 0, 0, 1280, 720, 0x336699);
  std::unique_ptr<platform::ScreenSource> screen = platform::open_screen_source();
  Result<ShotFile> file = capture_all_monitors(dir.path() / "shots", "1-2", {*screen, registry});
  ASSERT_TRUE(file) << file.error();
  const Decoded decoded = decode_file(file->path);
  EXPECT_EQ(decoded.width, 1280);
  EXPECT_EQ(decoded.height, 720);
  expect_near(decoded.rgb(640, 360), {0x33, 0x66, 0x99}, "centre");
}

TEST_F(X11Capture, AScreenTallerThanWebpAllowsFailsCleanly) {
  start("64x16400x24");
  std::unique_ptr<platform::ScreenSource> screen = platform::open_screen_source();
  const fs::path shots = dir.path() / "shots";
  Result<ShotFile> file = capture_all_monitors(shots, "1-2", {*screen, registry});
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), "webp encoding failed: VP8_ENC_ERROR_BAD_DIMENSION");
  EXPECT_TRUE(fs::is_directory(shots));
  EXPECT_TRUE(fs::is_empty(shots));
}

TEST_F(X11Capture, AMonitorOutsideTheScreenIsAWindowsErrorNotACrash) {
  start("800x600x24");
  std::unique_ptr<platform::ScreenSource> screen = platform::open_screen_source();
  platform::PixelResult pixels = screen->read_pixels(platform::DisplayMode{700, 0, 200, 100});
  const auto* error = std::get_if<platform::WindowsError>(&pixels);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->last_error, platform::kErrorInvalidParameter);
  EXPECT_TRUE(std::holds_alternative<platform::WindowsError>(screen->display_mode(12345)));
}

TEST(X11CaptureWithoutDisplay, FailsWithAWindowsErrorText) {
  setenv("DISPLAY", ":65000", 1);
  std::unique_ptr<platform::ScreenSource> screen = platform::open_screen_source();
  testing::FakeRegistry registry;
  Result<std::vector<MonitorShot>> shots = capture_monitors({*screen, registry});
  ASSERT_FALSE(shots);
  EXPECT_EQ(shots.error(), "The handle is invalid. (0x80070006)");
}

}  // namespace
}  // namespace tavelin::capture
