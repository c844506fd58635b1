#pragma once
// Start-up failures end the process with exit code 101 and one message on
// the standard error stream.

#include <string_view>

namespace tavelin::shell {

inline constexpr int kFatalExitCode = 101;

[[noreturn]] void fatal(std::string_view message);
// Ends the process at once with the code, after flushing the standard
// streams; worker threads are not waited for.
[[noreturn]] void end_process(int code);

}  // namespace tavelin::shell
