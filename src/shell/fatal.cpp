#include "shell/fatal.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace tavelin::shell {

void fatal(std::string_view message) {
  std::string line(message);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  end_process(kFatalExitCode);
}

void end_process(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  // Detached worker threads hold the Engine and other values that static
  // destructors would tear down under them, so the process ends here.
  _exit(code);
}

}  // namespace tavelin::shell
