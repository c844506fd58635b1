#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/os_error.h"
#include "update/package_launch.h"

namespace tavelin::update {
namespace {

std::string safe_file_name(std::string_view hint) {
  std::size_t slash = hint.find_last_of('/');
  if (slash != std::string_view::npos) hint.remove_prefix(slash + 1);
  std::size_t query = hint.find_first_of("?#");
  if (query != std::string_view::npos) hint = hint.substr(0, query);
  std::string name;
  for (char c : hint) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
              c == '_';
    name += ok ? c : '_';
  }
  if (name.empty() || name[0] == '.' || name.size() > 100) name = "tavelin-update";
  return name;
}

Status write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

Result<InstallMode> parse_install_mode(std::string_view text) {
  if (text == "passive") return InstallMode::Passive;
  return fail("unsupported install mode \"" + std::string(text) + "\"");
}

Result<std::filesystem::path> write_private_package(std::span<const std::uint8_t> bytes, std::string_view name_hint) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavelin-update-XXXXXX";
  std::vector<char> folder(pattern.begin(), pattern.end());
  folder.push_back('\0');
  if (::mkdtemp(folder.data()) == nullptr) {
    return fail("the update package could not be written: " + os_error_text(errno));
  }
  std::filesystem::path path = std::filesystem::path(folder.data()) / safe_file_name(name_hint);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (fd < 0) {
    int code = errno;
    ::rmdir(folder.data());
    return fail("the update package could not be written: " + os_error_text(code));
  }
  Status written = write_all(fd, bytes);
  if (written && ::fsync(fd) != 0) written = fail(os_error_text(errno));
  if (::close(fd) != 0 && written) written = fail(os_error_text(errno));
  if (!written) {
    remove_private_package(path);
    return fail("the update package could not be written: " + written.error());
  }
  return path;
}

void remove_private_package(const std::filesystem::path& package) {
  std::error_code ignored;
  std::filesystem::remove(package, ignored);
  std::filesystem::remove(package.parent_path(), ignored);
}

Status start_installer(const std::filesystem::path& package, InstallMode mode) {
  (void)mode;  // passive is the only mode
  std::string program = package.string();
  std::string argument(kPassiveArgument);
  char* argv[] = {program.data(), argument.data(), nullptr};

  // The grandchild reports a failed exec through this pipe; a pipe closed by a
  // successful exec (close-on-exec) reads as end of file.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return fail("the installer could not be started: " + os_error_text(errno));

  pid_t child = ::fork();
  if (child < 0) {
    int code = errno;
    ::close(report[0]);
    ::close(report[1]);
    return fail("the installer could not be started: " + os_error_text(code));
  }
  if (child == 0) {
    // Only async-signal-safe calls from here on.
    ::close(report[0]);
    ::setsid();
    pid_t installer = ::fork();
    if (installer < 0) {
      int code = errno;
      (void)!::write(report[1], &code, sizeof code);
      ::_exit(1);
    }
    if (installer > 0) ::_exit(0);  // the installer is re-parented and outlives us
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (null > 2) ::close(null);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv(argv[0], argv);
    int code = errno;
    (void)!::write(report[1], &code, sizeof code);
    ::_exit(127);
  }

  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int code = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &code, sizeof code);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof code)) return fail("the installer could not be started: " + os_error_text(code));
  return {};
}

}  // namespace tavelin::update
