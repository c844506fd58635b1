#include "capture/shots_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <memory>
#include <system_error>
#include <thread>

#include "common/os_error.h"

namespace tavelin::capture {

namespace fs = std::filesystem;

Result<fs::path> shots_dir(const Result<fs::path>& local_data_folder) {
  if (!local_data_folder) return local_data_folder.failure();
  return *local_data_folder / "shots";
}

bool path_within(const fs::path& folder, const fs::path& path) {
  auto candidate = path.begin();
  for (const fs::path& component : folder) {
    if (candidate == path.end() || component.native() != candidate->native()) return false;
    ++candidate;
  }
  return true;
}

namespace {

Result<fs::path> canonical_path(const fs::path& path) {
  std::error_code error;
  fs::path canonical = fs::canonical(path, error);
  if (error) return fail(os_error_text(error));
  return canonical;
}

}  // namespace

Result<fs::path> resolve_shot_path(const Result<fs::path>& shots_folder, std::string_view requested) {
  if (!shots_folder) return shots_folder.failure();
  Result<fs::path> folder = canonical_path(*shots_folder);
  if (!folder) return folder.failure();
  // An empty text names no file; canonical() would take it for the current folder.
  if (requested.empty()) return fail(os_error_text(ENOENT));
  Result<fs::path> target = canonical_path(fs::path(requested));
  if (!target) return target.failure();
  if (!path_within(*folder, *target)) return fail("path_not_allowed");
  return target;
}

Result<std::vector<std::uint8_t>> read_file(const Result<fs::path>& shots_folder, std::string_view requested) {
  Result<fs::path> path = resolve_shot_path(shots_folder, requested);
  if (!path) return path.failure();
  const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(last_os_error_text());
  std::vector<std::uint8_t> bytes;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::string text = last_os_error_text();
      ::close(fd);
      return fail(text);
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  ::close(fd);
  return bytes;
}

Status delete_file(const Result<fs::path>& shots_folder, std::string_view requested) {
  Result<fs::path> path = resolve_shot_path(shots_folder, requested);
  if (!path) return path.failure();
  // unlink, like DeleteFileW, refuses folders.
  if (::unlink(path->c_str()) != 0) return fail(last_os_error_text());
  return {};
}

std::string_view file_name_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

bool is_old_shot(std::int64_t now, std::int64_t written) {
  return now >= written && now - written > kShotMaxAgeFileTime;
}

namespace {

std::int64_t file_time(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 10'000'000 + time.tv_nsec / 100;
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

std::int64_t file_time_now() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return file_time(now);
}

void prune_old_shots(const fs::path& folder) { prune_old_shots(folder, file_time_now); }

void prune_old_shots(const fs::path& folder, const std::function<std::int64_t()>& now_file_time) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) return;
  const int dir_fd = dirfd(dir.get());
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // The entry's own times, as a listing gives them: a link is not followed.
    struct stat info {};
    if (fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const std::int64_t now = now_file_time();
    if (!is_old_shot(now, file_time(info.st_mtim))) continue;
    if (file_name_extension(name) != "webp") continue;
    // Removed as a file: a folder named like a shot stays, as do failures.
    unlinkat(dir_fd, entry->d_name, 0);
  }
}

void shots_retention_loop(fs::path shots_folder) {
  for (;;) {
    prune_old_shots(shots_folder);
    std::this_thread::sleep_for(std::chrono::seconds(60));
  }
}

}  // namespace tavelin::capture
