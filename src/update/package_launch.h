#pragma once
// Handing a verified package to the installer. On Windows the package is an
// installer run in the configured mode; here the package itself is started
// as a program, detached from us, with the mode as its argument.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "common/result.h"

namespace tavelin::update {

enum class InstallMode { Passive };

Result<InstallMode> parse_install_mode(std::string_view text);

// For the Windows build: an MSI package through msiexec in passive mode, which
// shows a progress bar and asks nothing. {package} is the package's path.
inline constexpr std::string_view kWindowsPassiveInstallCommand =
    R"(msiexec.exe /i "{package}" /passive /promptrestart)";

// The argument the package receives here for passive mode.
inline constexpr std::string_view kPassiveArgument = "--passive";

// Writes the package into a new folder only this user can enter, so nobody can
// swap the verified bytes before they run. `name_hint` gives the file name
// (reduced to safe characters).
Result<std::filesystem::path> write_private_package(std::span<const std::uint8_t> bytes, std::string_view name_hint);

// Starts the package detached: its own session, no inherited standard streams,
// not our child. Succeeds once the program has really been started.
Status start_installer(const std::filesystem::path& package, InstallMode mode);

// Removes the package and its private folder after a failed start.
void remove_private_package(const std::filesystem::path& package);

}  // namespace tavelin::update
