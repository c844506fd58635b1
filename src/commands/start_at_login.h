#pragma once
// Start at login: a value under the Run key of the machine hive, or of the
// user's hive when the machine hive refuses, that runs the executable with
// "--minimized", and the approval value beside it. Nothing is kept in the
// program: every question is answered from the registry at that moment.
//
// This lives with the commands because both the autostart commands and the
// setup hook (in app/, which may use the commands room) need it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace tavelin::commands {

// The choice of registry hive.
enum class LaunchMode : int {
  machine_then_user = 0,  // enable: machine hive, the user's when the machine hive denies access
  user_only = 1,          // enable: the user's hive only
  machine_only = 2,       // enable: the machine hive only; disable: access denied there fails
};

struct LaunchEntry {
  std::string app_name;           // the registry values' name, "Tavelin"
  std::string app_path;           // the running executable
  std::vector<std::string> args;  // here exactly "--minimized"
  LaunchMode mode = LaunchMode::machine_then_user;
};

// The entry start-up makes: "Tavelin", the executable, "--minimized", mode 0.
LaunchEntry default_launch_entry(std::string app_path);

// A failed registry call, as HRESULT_FROM_WIN32 of its return code.
struct LaunchError {
  std::uint32_t hresult = 0;
};
inline constexpr std::uint32_t LAUNCH_NOT_FOUND = 0x80070002;      // ERROR_FILE_NOT_FOUND
inline constexpr std::uint32_t LAUNCH_ACCESS_DENIED = 0x80070005;  // E_ACCESSDENIED

// The system's message for the code, a blank, and the code:
// "Access is denied. (0x80070005)".
std::string fmt_launch_error(const LaunchError& error);

// Success, or the error.
using LaunchStatus = std::optional<LaunchError>;

// A yes or no, or the error.
struct LaunchAnswer {
  bool value = false;
  std::optional<LaunchError> error;
};

inline constexpr std::u16string_view RUN_KEY = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::u16string_view APPROVED_KEY =
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
inline constexpr std::uint8_t APPROVED_BYTES[12] = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The Run value's text: the quoted path, a blank, the arguments joined by blanks.
std::string launch_command(const LaunchEntry& entry);

// Per hive.
LaunchAnswer run_value_present(platform::Registry& registry, std::string_view name, platform::Hive hive);
LaunchAnswer startup_approved(platform::Registry& registry, std::string_view name, platform::Hive hive);
LaunchStatus enable_in_hive(platform::Registry& registry, const LaunchEntry& entry, platform::Hive hive);
LaunchStatus disable_in_hive(platform::Registry& registry, std::string_view name, platform::Hive hive);

// The three operations.
LaunchAnswer is_start_at_login_enabled(platform::Registry& registry, const LaunchEntry& entry);
LaunchStatus enable_start_at_login(platform::Registry& registry, const LaunchEntry& entry);
LaunchStatus disable_start_at_login(platform::Registry& registry, const LaunchEntry& entry);

// The same on the registry of this machine.
LaunchAnswer is_start_at_login_enabled(const LaunchEntry& entry);
LaunchStatus enable_start_at_login(const LaunchEntry& entry);
LaunchStatus disable_start_at_login(const LaunchEntry& entry);

}  // namespace tavelin::commands
