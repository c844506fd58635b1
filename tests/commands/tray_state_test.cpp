#include "commands/tray_state.h"

#include <gtest/gtest.h>

#include "config/config.h"
#include "shell/fake_shell.h"

namespace tavelin::commands {
namespace {

using testing::FakeApp;

TEST(TrayImagesTest, BothLooksAre64By64Png) {
  FakeApp app;
  for (bool on : {false, true}) {
    auto image = tray_image(app, on);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->width, 64u);
    EXPECT_EQ(image->height, 64u);
  }
  EXPECT_NE(config::tray_icon_on().size(), config::tray_icon_off().size());
}

class TrayStateTest : public ::testing::Test {
 protected:
  TrayStateTest() {
    shell::TrayIconOptions options;
    options.id = "main";
    options.tooltip = kTooltipClockedOut;
    auto created = app.create_tray_icon(std::move(options));
    tray = app.fake_tray("main");
  }
  FakeApp app;
  std::shared_ptr<testing::FakeTray> tray;
};

TEST_F(TrayStateTest, OnAndOffSwitchImageAndTooltip) {
  ASSERT_TRUE(set_tray_state(app, true));
  EXPECT_EQ(tray->options.tooltip, "Tavelin: clocked in");
  auto on_pixels = tray->options.icon.rgba;
  ASSERT_TRUE(set_tray_state(app, false));
  EXPECT_EQ(tray->options.tooltip, "Tavelin: clocked out");
  EXPECT_NE(tray->options.icon.rgba, on_pixels);
}

TEST_F(TrayStateTest, FailuresStopWhereTheyHappen) {
  tray->fail_icon = "icon refused";
  auto failed = set_tray_state(app, true);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "icon refused");
  EXPECT_EQ(tray->options.tooltip, kTooltipClockedOut);  // the tooltip stays as it was

  tray->fail_icon.reset();
  tray->fail_tooltip = "tooltip refused";
  failed = set_tray_state(app, true);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "tooltip refused");
  EXPECT_EQ(tray->options.icon.width, 64u);  // the new image stays

  app.fail_decode = "bad png";
  failed = set_tray_state(app, false);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "bad png");
}

TEST(TrayStateNoTrayTest, WithoutTheTrayIconTheReplyIsNoTray) {
  FakeApp app;
  auto failed = set_tray_state(app, true);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "no_tray");
}

}  // namespace
}  // namespace tavelin::commands
