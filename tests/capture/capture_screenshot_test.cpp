#include "capture/capture_screenshot.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>

#include "capture/shots_folder.h"
#include "support/fake_registry.h"
#include "support/fake_screen.h"
#include "support/temp_dir.h"

namespace tavelin::capture {
namespace {

namespace fs = std::filesystem;
using activity::Engine;

constexpr std::int64_t kNow = 1'700'000'000'123;

ShotClock fixed_clock() {
  return ShotClock{[] { return kNow; }, [] { return std::uint32_t{4242}; }};
}

class CaptureScreenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    screen.monitors.push_back(testing::solid_monitor(0, 0, 32, 16, 10, 20, 30));
    auto locked = engine.lock();
    locked->tracking = true;
  }
  fs::path shots() const { return dir.path() / "com.tavelin.tracker" / "shots"; }
  Result<std::string> capture(const Result<fs::path>& folder) {
    return capture_screenshot(engine, folder, {screen, registry}, fixed_clock());
  }
  Result<std::string> capture() { return capture(shots()); }

  testing::TempDir dir;
  Guarded<Engine> engine;
  testing::FakeScreenSource screen;
  testing::FakeRegistry registry;
};

TEST_F(CaptureScreenshot, TrackingOffTouchesNothing) {
  engine.lock()->tracking = false;
  Result<std::string> reply = capture();
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "tracking_off");
  EXPECT_FALSE(fs::exists(shots()));
  EXPECT_EQ(screen.pixel_reads, 0);
  // Not even an unknown folder is reported first.
  EXPECT_EQ(capture(fail("unknown path")).error(), "tracking_off");
}

TEST_F(CaptureScreenshot, ReplyHasEveryKeyInOrderWithNullsForAbsentValues) {
  Result<std::string> reply = capture();
  ASSERT_TRUE(reply) << reply.error();
  const std::string path = (shots() / "1700000000123-4242.webp").string();
  const std::uint64_t size = fs::file_size(path);
  EXPECT_EQ(*reply, "{\"path\":\"" + path + "\",\"size\":" + std::to_string(size) +
                        ",\"taken_at\":\"2023-11-14T22:13:20.123Z\",\"app\":null,\"detail\":null,\"kind\":null,"
                        "\"activity_pct\":null}");
}

TEST_F(CaptureScreenshot, ReportsTheCurrentApplicationAndActivityShare) {
  {
    auto locked = engine.lock();
    locked->apps = true;
    locked->activity = true;
    locked->current_record = {"Code", "main.cpp", "code", "work"};
    for (int i = 0; i < 600; ++i) locked->active_ring.push_back(i % 2 == 0);
  }
  Result<std::string> reply = capture();
  ASSERT_TRUE(reply) << reply.error();
  const auto json = nlohmann::ordered_json::parse(*reply);
  std::vector<std::string> keys;
  for (const auto& item : json.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"path", "size", "taken_at", "app", "detail", "kind", "activity_pct"}));
  EXPECT_EQ(json["app"], "Code");
  EXPECT_EQ(json["detail"], "main.cpp");
  EXPECT_EQ(json["kind"], "code");
  EXPECT_EQ(json["activity_pct"], 50);
}

TEST_F(CaptureScreenshot, AppsOffOrNoTicksGiveNulls) {
  {
    auto locked = engine.lock();
    locked->apps = false;
    locked->activity = true;  // but an empty ring
    locked->current_record = {"Code", "main.cpp", "code", "work"};
  }
  const auto empty_ring = nlohmann::json::parse(capture().value());
  EXPECT_TRUE(empty_ring["app"].is_null());
  EXPECT_TRUE(empty_ring["kind"].is_null());
  EXPECT_TRUE(empty_ring["activity_pct"].is_null());

  {
    auto locked = engine.lock();
    locked->active_ring.assign(600, true);
  }
  EXPECT_EQ(nlohmann::json::parse(capture().value())["activity_pct"], 100);
  engine.lock()->active_ring.assign(600, false);
  EXPECT_EQ(nlohmann::json::parse(capture().value())["activity_pct"], 0);
  engine.lock()->activity = false;
  EXPECT_TRUE(nlohmann::json::parse(capture().value())["activity_pct"].is_null());
}

TEST_F(CaptureScreenshot, APoisonedEngineIsStillRead) {
  engine.mark_poisoned();
  EXPECT_TRUE(capture());
}

TEST_F(CaptureScreenshot, TheEngineIsFreeWhileTheScreenIsRead) {
  struct Probe : testing::FakeScreenSource {
    Guarded<Engine>* engine = nullptr;
    bool was_free = false;
    platform::PixelResult read_pixels(const platform::DisplayMode& mode) override {
      was_free = engine->try_lock().has_value();
      return FakeScreenSource::read_pixels(mode);
    }
  } probe;
  probe.monitors = screen.monitors;
  probe.engine = &engine;
  ASSERT_TRUE(capture_screenshot(engine, shots(), {probe, registry}, fixed_clock()));
  EXPECT_TRUE(probe.was_free);
}

TEST_F(CaptureScreenshot, FailuresArePassedOnUnchanged) {
  EXPECT_EQ(capture(fail("unknown path")).error(), "unknown path");
  screen.monitors.clear();
  EXPECT_EQ(capture().error(), "no_monitor");
}

TEST_F(CaptureScreenshot, AFaultInsideTheTaskBecomesItsReply) {
  struct Faulty : testing::FakeScreenSource {
    platform::MonitorList enumerate_monitors() override { throw std::runtime_error("display went away"); }
  } faulty;
  Result<std::string> reply = capture_screenshot(engine, shots(), {faulty, registry}, fixed_clock());
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "capture task failed: display went away");
}

TEST_F(CaptureScreenshot, TheTaskPrunesBeforeCapturing) {
  fs::create_directories(shots());
  const fs::path stale = shots() / "1.webp";
  std::ofstream(stale) << "old";
  fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(25));
  ASSERT_TRUE(capture());
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(shots() / "1700000000123-4242.webp"));
}

TEST(ShotStem, IsMillisecondsHyphenProcessId) {
  EXPECT_EQ(shot_stem(1'700'000'000'123, 4242), "1700000000123-4242");
  EXPECT_EQ(shot_stem(0, 4294967295u), "0-4294967295");
}

TEST(ScreenshotInfoJson, EscapesThePathAndReplacesBytesThatAreNotUtf8) {
  ScreenshotInfo info;
  info.path = "C:\\Users\\w\\a\"b\xff.webp";
  info.size = 18446744073709551615u;
  info.taken_at = "1970-01-01T00:00:00.000Z";
  info.app = "Caf\xc3\xa9";
  info.activity_pct = 0;
  EXPECT_EQ(screenshot_info_json(info),
            "{\"path\":\"C:\\\\Users\\\\w\\\\a\\\"b\xef\xbf\xbd.webp\",\"size\":18446744073709551615,"
            "\"taken_at\":\"1970-01-01T00:00:00.000Z\",\"app\":\"Caf\xc3\xa9\",\"detail\":null,\"kind\":null,"
            "\"activity_pct\":0}");
}

}  // namespace
}  // namespace tavelin::capture
