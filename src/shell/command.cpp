/*
 * Builds the shell's rejection texts; a rejected argument's text names the key first, then the
 * command, then the reason.
 */
#include "shell/command.h"

#include <fmt/format.h>

namespace tavelin::shell {

std::string not_found_text(const std::string& command) {
  return fmt::format("command {} not found", command);
}

std::string rejection_text(const std::string& command, const std::string& key, const std::string& reason) {
  return fmt::format("invalid argument `{}` for command `{}`: {}", key, command, reason);
}

}  // namespace tavelin::shell
