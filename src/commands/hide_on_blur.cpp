/*
 * Keeps the hide-on-blur flag and the `keep-open` marker file in the app's local data folder in
 * step. Setting the choice writes or deletes the marker first and only then stores the flag, so a
 * failed file operation leaves both as they were.
 */
#include "commands/hide_on_blur.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/os_error.h"

namespace tavelin::commands {

bool keep_open_absent(const std::filesystem::path& folder) {
  struct stat info {};
  return ::stat((folder / kKeepOpenMarker).c_str(), &info) != 0;
}

Status write_marker(const std::filesystem::path& file) {
  // O_TRUNC makes an existing marker end up holding exactly "1"; the mode 0644 applies only when
  // the file is created.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(last_os_error_text());
  const char one = '1';
  ssize_t written;
  do {
    written = ::write(fd, &one, 1);
  } while (written < 0 && errno == EINTR);
  if (written != 1) {
    // The error text is taken before close, which may change errno.
    std::string text = last_os_error_text();
    ::close(fd);
    return fail(text);
  }
  if (::close(fd) != 0) return fail(last_os_error_text());
  return {};
}

Status remove_marker(const std::filesystem::path& file) {
  // unlink, not remove: a folder of that name is an error, never deleted.
  if (::unlink(file.c_str()) == 0 || errno == ENOENT) return {};
  return fail(last_os_error_text());
}

bool hide_on_blur_get(const HideOnBlur& state) { return state.on.load(); }

Status hide_on_blur_set(shell::App& app, HideOnBlur& state, bool on) {
  auto folder = app.app_local_data_dir();
  if (!folder) return folder.failure();
  auto marker = *folder / kKeepOpenMarker;
  auto changed = on ? remove_marker(marker) : write_marker(marker);
  if (!changed) return changed;
  state.on.store(on);
  return {};
}

}  // namespace tavelin::commands
