// The guard against a real folder tree with symbolic links.

#include "capture/shots_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "support/temp_dir.h"

namespace tavelin::capture {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNoSuchFile = "No such file or directory (os error 2)";
constexpr const char* kIsADirectory = "Is a directory (os error 21)";

void write(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

class ShotsGuard : public ::testing::Test {
 protected:
  // root/data/keep-open, root/data/shots/{a.webp, sub/b.webp, links},
  // root/data/shots2/x.webp, root/outside/{secret.txt, link-in}
  void SetUp() override {
    data = fs::canonical(dir.path()) / "data";
    shots = data / "shots";
    write(data / "keep-open", "1");
    write(shots / "a.webp", "shot a");
    write(shots / "sub" / "b.webp", "shot b");
    write(data / "shots2" / "x.webp", "sibling");
    write(dir.path() / "outside" / "secret.txt", "secret");
    fs::create_symlink(dir.path() / "outside" / "secret.txt", shots / "link-out");
    fs::create_symlink(dir.path() / "outside", shots / "dir-link");
    fs::create_symlink("../keep-open", shots / "relative-out");
    fs::create_symlink(shots / "a.webp", dir.path() / "outside" / "link-in");
    fs::create_symlink(shots, dir.path() / "shots-alias");
  }

  testing::TempDir dir;
  fs::path data, shots;
};

TEST_F(ShotsGuard, AcceptsOnlyWhatLiesInsideTheFolder) {
  struct Case {
    std::string requested;
    std::string expected;  // the canonical path, or the failure text
  };
  const std::string root = fs::canonical(dir.path()).string();
  const std::string inside = shots.string();
  const Case cases[] = {
      {inside + "/a.webp", inside + "/a.webp"},
      {inside + "/./a.webp", inside + "/a.webp"},
      {inside + "/sub/../a.webp", inside + "/a.webp"},
      {inside + "//sub///b.webp", inside + "/sub/b.webp"},
      {inside + "/sub/b.webp", inside + "/sub/b.webp"},
      {inside, inside},
      {inside + "/", inside},
      {root + "/outside/link-in", inside + "/a.webp"},       // a link outside that leads in
      {root + "/shots-alias/a.webp", inside + "/a.webp"},    // the folder through a link
      {data.string() + "/keep-open", "path_not_allowed"},
      {inside + "/../keep-open", "path_not_allowed"},
      {inside + "/../shots2/x.webp", "path_not_allowed"},
      {data.string() + "/shots2/x.webp", "path_not_allowed"},  // a sibling whose name starts with "shots"
      {data.string(), "path_not_allowed"},
      {inside + "/link-out", "path_not_allowed"},          // a link inside that leads out
      {inside + "/dir-link/secret.txt", "path_not_allowed"},
      {inside + "/relative-out", "path_not_allowed"},
      {"/etc/hostname", "path_not_allowed"},
      {"/", "path_not_allowed"},
      {inside + "/missing.webp", kNoSuchFile},
      {root + "/outside/missing.txt", kNoSuchFile},        // fails before the prefix test
      {inside + "/a.webp/x", "Not a directory (os error 20)"},
      {"", kNoSuchFile},
  };
  for (const Case& c : cases) {
    Result<fs::path> resolved = resolve_shot_path(shots, c.requested);
    EXPECT_EQ(resolved ? resolved->string() : resolved.error(), c.expected) << "'" << c.requested << "'";
  }
}

TEST_F(ShotsGuard, TheFolderAsWrittenNeedNotBeCanonical) {
  const fs::path written = dir.path() / "outside" / ".." / "data" / "." / "shots";
  Result<fs::path> resolved = resolve_shot_path(written, (written / "a.webp").string());
  ASSERT_TRUE(resolved) << resolved.error();
  EXPECT_EQ(*resolved, shots / "a.webp");
}

TEST_F(ShotsGuard, RelativePathsCountFromTheCurrentFolder) {
  const fs::path before = fs::current_path();
  fs::current_path(shots / "sub");
  Result<fs::path> in = resolve_shot_path(shots, "../a.webp");
  Result<fs::path> out = resolve_shot_path(shots, "../../keep-open");
  fs::current_path(before);
  ASSERT_TRUE(in) << in.error();
  EXPECT_EQ(*in, shots / "a.webp");
  EXPECT_EQ(out.error(), "path_not_allowed");
}

TEST_F(ShotsGuard, AMissingOrUnknownFolderFailsForEveryPath) {
  const fs::path missing = data / "no-shots-yet";
  for (const std::string& requested : {(shots / "a.webp").string(), (data / "keep-open").string()}) {
    EXPECT_EQ(resolve_shot_path(missing, requested).error(), kNoSuchFile);
    EXPECT_EQ(resolve_shot_path(fail("unknown path"), requested).error(), "unknown path");
    EXPECT_EQ(read_file(missing, requested).error(), kNoSuchFile);
    EXPECT_EQ(delete_file(fail("unknown path"), requested).error(), "unknown path");
  }
}

TEST_F(ShotsGuard, ReadFileGivesTheBytesOfFilesInsideOnly) {
  Result<std::vector<std::uint8_t>> bytes = read_file(shots, (shots / "sub" / "b.webp").string());
  ASSERT_TRUE(bytes) << bytes.error();
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "shot b");

  std::string binary(200000, '\0');
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 7);
  write(shots / "big.webp", binary);
  Result<std::vector<std::uint8_t>> big = read_file(shots, (shots / "big.webp").string());
  ASSERT_TRUE(big);
  EXPECT_EQ(std::string(big->begin(), big->end()), binary);

  EXPECT_EQ(read_file(shots, (shots / "link-out").string()).error(), "path_not_allowed");
  EXPECT_EQ(read_file(shots, shots.string()).error(), kIsADirectory);
}

TEST_F(ShotsGuard, DeleteFileRemovesOnceAndLeavesOthersAlone) {
  const std::string a = (shots / "a.webp").string();
  EXPECT_TRUE(delete_file(shots, a));
  EXPECT_FALSE(fs::exists(a));
  EXPECT_EQ(delete_file(shots, a).error(), kNoSuchFile);

  EXPECT_EQ(delete_file(shots, (data / "keep-open").string()).error(), "path_not_allowed");
  EXPECT_EQ(delete_file(shots, (shots / "link-out").string()).error(), "path_not_allowed");
  EXPECT_TRUE(fs::exists(data / "keep-open"));
  EXPECT_TRUE(fs::exists(dir.path() / "outside" / "secret.txt"));
  EXPECT_EQ(delete_file(shots, shots.string()).error(), kIsADirectory);
  EXPECT_TRUE(fs::is_directory(shots));
}

TEST(PathWithin, ComparesWholeComponents) {
  struct Case {
    const char* folder;
    const char* path;
    bool within;
  };
  const Case cases[] = {
      {"/a/shots", "/a/shots", true},       {"/a/shots", "/a/shots/x.webp", true},
      {"/a/shots", "/a/shots/s/x", true},   {"/a/shots", "/a/shots2", false},
      {"/a/shots", "/a/shots2/x.webp", false}, {"/a/shots", "/a/shot", false},
      {"/a/shots", "/a", false},            {"/a/shots", "/", false},
      {"/a/shots", "/A/shots/x", false},    {"/", "/anything", true},
      {"/a/shots", "a/shots/x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(path_within(c.folder, c.path), c.within) << c.folder << " " << c.path;
}

TEST(ShotsDir, JoinsShotsOrPassesTheFailureOn) {
  EXPECT_EQ(shots_dir(fs::path("/home/w/.local/share/com.tavelin.tracker")).value(),
            fs::path("/home/w/.local/share/com.tavelin.tracker/shots"));
  EXPECT_EQ(shots_dir(fail("unknown path")).error(), "unknown path");
}

}  // namespace
}  // namespace tavelin::capture
