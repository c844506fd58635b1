#include "commands/camera_settings.h"

#include <gtest/gtest.h>

namespace tavelin::commands {
namespace {

TEST(CameraSettingsTest, StartsTheOpenerWithTheSettingsAddress) {
  std::string program;
  std::vector<std::string> arguments;
  auto started = open_camera_settings([&](const std::string& p, const std::vector<std::string>& a) {
    program = p;
    arguments = a;
    return Status{};
  });
  EXPECT_TRUE(started);
  EXPECT_EQ(program, "xdg-open");
  EXPECT_EQ(arguments, std::vector<std::string>{"ms-settings:privacy-webcam"});

  auto failed = open_camera_settings([](auto&, auto&) -> Status { return fail("no opener (os error 2)"); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "no opener (os error 2)");
}

TEST(CameraSettingsTest, RealStartsAnswerBeforeTheChildEnds) {
  auto begin = std::chrono::steady_clock::now();
  EXPECT_TRUE(start_detached("sleep", {"2"}));
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));

  auto missing = start_detached("tavelin-no-such-program", {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace tavelin::commands
