#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

#include "capture/shots_folder.h"
#include "support/temp_dir.h"

namespace tavelin::capture {
namespace {

namespace fs = std::filesystem;

// A fixed "now" in file time units (100 ns) since the Unix epoch.
constexpr std::int64_t kNow = 17'000'000'000'000'000;
constexpr std::int64_t kMillisecond = 10'000;

void set_mtime(const fs::path& path, std::int64_t file_time) {
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = file_time / 10'000'000;
  times[0].tv_nsec = times[1].tv_nsec = (file_time % 10'000'000) * 100;
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(IsOldShot, StrictlyMoreThanADayAndNeverInTheFuture) {
  EXPECT_TRUE(is_old_shot(kNow, kNow - kShotMaxAgeFileTime - 1));
  EXPECT_FALSE(is_old_shot(kNow, kNow - kShotMaxAgeFileTime));
  EXPECT_FALSE(is_old_shot(kNow, kNow));
  EXPECT_FALSE(is_old_shot(kNow, kNow + 1));
  EXPECT_FALSE(is_old_shot(kNow - 2 * kShotMaxAgeFileTime, kNow));
}

TEST(FileNameExtension, IsWhatFollowsTheLastDot) {
  EXPECT_EQ(file_name_extension("a.webp"), "webp");
  EXPECT_EQ(file_name_extension("a.tar.webp"), "webp");
  EXPECT_EQ(file_name_extension("a.WEBP"), "WEBP");
  EXPECT_EQ(file_name_extension(".webp"), "");
  EXPECT_EQ(file_name_extension("..webp"), "webp");
  EXPECT_EQ(file_name_extension("webp"), "");
  EXPECT_EQ(file_name_extension("a."), "");
  EXPECT_EQ(file_name_extension("a.webp.tmp"), "tmp");
}

TEST(PruneOldShots, FollowsTheRetentionTable) {
  testing::TempDir dir;
  const fs::path shots = dir.path() / "shots";
  struct Case {
    std::string name;
    std::int64_t written;
    bool kept;
  };
  const std::int64_t old = kNow - kShotMaxAgeFileTime - kMillisecond;  // 86,400.001 s ago
  const Case cases[] = {
      {"a.webp", old, false},
      {"b.webp", kNow - kShotMaxAgeFileTime, true},  // exactly 86,400 s
      {"c.webp", kNow - 3600 * 10'000'000LL, true},
      {"a.tar.webp", old, false},
      {"a.WEBP", old, true},
      {".webp", old, true},
      {"a.webp.tmp", old, true},
      {"webp", old, true},
      {"future.webp", kNow + 3600 * 10'000'000LL, true},
  };
  fs::create_directories(shots / "sub");
  for (const Case& c : cases) {
    std::ofstream(shots / c.name) << "x";
    set_mtime(shots / c.name, c.written);
  }
  std::ofstream(shots / "sub" / "deep.webp") << "x";
  set_mtime(shots / "sub" / "deep.webp", old);
  fs::create_directory(shots / "folder.webp");
  set_mtime(shots / "folder.webp", old);
  std::ofstream(dir.path() / "target.txt") << "kept";
  fs::create_symlink(dir.path() / "target.txt", shots / "link.webp");
  set_mtime(shots / "link.webp", old);

  prune_old_shots(shots, [] { return kNow; });

  for (const Case& c : cases) EXPECT_EQ(fs::exists(shots / c.name), c.kept) << c.name;
  EXPECT_TRUE(fs::exists(shots / "sub" / "deep.webp"));    // sub-folders are not entered
  EXPECT_TRUE(fs::is_directory(shots / "folder.webp"));    // removed only as a file
  EXPECT_FALSE(fs::is_symlink(shots / "link.webp"));       // the link itself goes,
  EXPECT_TRUE(fs::exists(dir.path() / "target.txt"));      // never what it points to
}

TEST(PruneOldShots, UsesTheSystemClockByDefault) {
  testing::TempDir dir;
  std::ofstream(dir.path() / "old.webp") << "x";
  std::ofstream(dir.path() / "new.webp") << "x";
  fs::last_write_time(dir.path() / "old.webp", fs::file_time_type::clock::now() - std::chrono::hours(25));
  prune_old_shots(dir.path());
  EXPECT_FALSE(fs::exists(dir.path() / "old.webp"));
  EXPECT_TRUE(fs::exists(dir.path() / "new.webp"));
}

TEST(PruneOldShots, AMissingOrUnreadableFolderIsLeftAlone) {
  testing::TempDir dir;
  prune_old_shots(dir.path() / "missing");
  std::ofstream(dir.path() / "plain-file") << "x";
  prune_old_shots(dir.path() / "plain-file");
  EXPECT_TRUE(fs::exists(dir.path() / "plain-file"));
}

}  // namespace
}  // namespace tavelin::capture
