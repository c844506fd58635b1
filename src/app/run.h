#pragma once
// The program's start: the shared values, the services, the command
// dispatcher and the setup hook, the configuration built on a thread of
// its own, and the event loop, which does not return.

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "activity/engine.h"
#include "app/workers.h"
#include "common/result.h"
#include "config/config.h"
#include "shell/app.h"
#include "shell/builder.h"

namespace tavelin::app {

// The process exit code is 101 when start-up fails; otherwise the event
// loop ends the process itself.
int program_entry(int argc, char** argv, const shell::BackendFactory& backend);

[[noreturn]] void run(const shell::BackendFactory& backend);

// What the setup hook starts besides the tray and the window: the worker
// threads' bodies and the first-run start at login. Tests pass their own.
struct SetupEffects {
  std::function<Workers(shell::App&, activity::SharedEngine, std::filesystem::path)> workers = worker_bodies;
  std::function<Status(shell::App&)> enable_start_at_login = switch_on_start_at_login;
};

// The setup hook, run once on the UI thread when the event loop is ready.
Status setup_app(shell::App& app, activity::SharedEngine engine, const SetupEffects& effects = {});

// Whether some process argument, the program's own path included, is
// exactly "--minimized".
bool has_minimized_flag();
bool has_minimized_flag(std::span<const std::string> arguments);

void set_process_arguments(int argc, char** argv);
const std::vector<std::string>& process_arguments();

// The configuration, built on a new thread with an 8 MiB stack. Ends the
// process with code 101 when the thread cannot start or the building fails.
config::Context build_context_on_own_thread();

inline constexpr std::size_t kContextStackBytes = 8u * 1024 * 1024;
inline constexpr const char* kMinimizedFlag = "--minimized";
inline constexpr const char* kAutostartMarker = "autostart-initialised";
inline constexpr const char* kShotsFolder = "shots";

}  // namespace tavelin::app
