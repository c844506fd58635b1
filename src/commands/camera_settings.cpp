#include "commands/camera_settings.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "common/os_error.h"

extern char** environ;

namespace tavelin::commands {

Status start_detached(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // No console exists here; the child keeps the tracker's folder, environment
  // and standard streams, as the Windows call does.
  pid_t pid = 0;
  int failed = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (failed != 0) return fail(os_error_text(failed));
  // Nobody waits for the opener; a detached thread collects its exit status
  // so that it leaves no zombie behind.
  try {
    std::thread([pid] {
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread the child stays a zombie until the tracker ends;
    // the settings page opens all the same.
  }
  return {};
}

Status open_camera_settings(const ProcessStarter& start) { return start(kOpener, {kCameraSettingsAddress}); }

}  // namespace tavelin::commands
