#include "commands/hide_on_blur.h"

#include <gtest/gtest.h>

#include <fstream>

#include "shell/fake_shell.h"
#include "support/temp_dir.h"

namespace tavelin::commands {
namespace {

namespace fs = std::filesystem;

std::string content(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class HideOnBlurTest : public ::testing::Test {
 protected:
  HideOnBlurTest() {
    setenv("XDG_DATA_HOME", temp.path().c_str(), 1);
    folder = temp.path() / "com.tavelin.tracker";
    fs::create_directories(folder);
  }
  testing::TempDir temp;
  testing::FakeApp app;
  HideOnBlur flag;
  fs::path folder;
};

TEST_F(HideOnBlurTest, FlagAndMarkerChangeTogether) {
  ASSERT_TRUE(hide_on_blur_set(app, flag, false));
  EXPECT_FALSE(hide_on_blur_get(flag));
  EXPECT_EQ(content(folder / "keep-open"), "1");
  EXPECT_FALSE(keep_open_absent(folder));

  ASSERT_TRUE(hide_on_blur_set(app, flag, true));
  EXPECT_TRUE(hide_on_blur_get(flag));
  EXPECT_FALSE(fs::exists(folder / "keep-open"));
  EXPECT_TRUE(keep_open_absent(folder));

  // Already absent: removing it again succeeds.
  ASSERT_TRUE(hide_on_blur_set(app, flag, true));
}

TEST_F(HideOnBlurTest, AFolderNamedKeepOpenFailsAndLeavesTheFlag) {
  flag.on = false;
  fs::create_directory(folder / "keep-open");
  auto failed = hide_on_blur_set(app, flag, true);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Is a directory (os error 21)");
  EXPECT_FALSE(hide_on_blur_get(flag));
  EXPECT_TRUE(fs::is_directory(folder / "keep-open"));
  // A folder of that name still means "keep open" at start-up.
  EXPECT_FALSE(keep_open_absent(folder));

  failed = hide_on_blur_set(app, flag, false);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Is a directory (os error 21)");
}

TEST_F(HideOnBlurTest, TheFolderIsNotCreatedHere) {
  fs::remove_all(folder);
  auto failed = hide_on_blur_set(app, flag, false);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "No such file or directory (os error 2)");
  EXPECT_TRUE(hide_on_blur_get(flag));
  EXPECT_FALSE(fs::exists(folder));
  // Removing from a missing folder counts as removed.
  EXPECT_TRUE(hide_on_blur_set(app, flag, true));
}

TEST_F(HideOnBlurTest, WritingReplacesAnyEarlierContent) {
  { std::ofstream(folder / "keep-open") << "something longer"; }
  ASSERT_TRUE(write_marker(folder / "keep-open"));
  EXPECT_EQ(content(folder / "keep-open"), "1");
}

}  // namespace
}  // namespace tavelin::commands
