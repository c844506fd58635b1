#pragma once
// The one native entry point of the page's commands: exact name matching,
// argument decoding by key and kind in parameter order, the operation, and
// exactly one reply.

#include <span>
#include <string_view>

#include "shell/command.h"

namespace tavelin::commands {

// True when the name is one of the commands in the table: the reply has
// been sent, or is owed by the task that took the request over
// (capture_screenshot). False for any other name: nothing ran, and the
// shell answers with its not-found text.
bool invoke_handler(shell::Request& request);

// The names the table answers, in table order.
std::span<const std::string_view> command_names();

}  // namespace tavelin::commands
