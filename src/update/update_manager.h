#pragma once
// The update manager: the background cycle that keeps a newer verified
// release in Pending, and the three commands the page uses around it.
// Lock order: SessionState, then the Engine, then Pending; only
// install_update holds more than one of them.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "activity/engine.h"
#include "common/guarded.h"
#include "common/result.h"
#include "update/manifest.h"
#include "update/settings.h"
#include "update/updater.h"

namespace tavelin::update {

// Set by the page only; the native side never derives either flag.
struct SessionState {
  bool resolved = false;
  bool clocked_in = false;
};

// A downloaded release: its record and the package bytes, already verified.
struct PendingUpdate {
  ReleaseRecord release;
  std::vector<std::uint8_t> package;
};

struct Pending {
  std::optional<PendingUpdate> update;
};

inline constexpr std::chrono::seconds kUpdateInterval{21'600};

inline constexpr const char* kPoisonedLock = "poisoned lock: another task failed inside";
inline constexpr const char* kGateClosed = "session_unresolved_or_tracking";
inline constexpr const char* kNoUpdate = "no_update";

// The pending release's version text, or nothing (also when the lock is poisoned).
std::optional<std::string> update_ready(Guarded<Pending>& state);

// Installs the pending update once the session is resolved, not clocked in,
// and tracking is off. Ends the process when the installer starts; returns
// success only if `hooks.end_process` returns.
Status install_update(Guarded<Pending>& state, Guarded<SessionState>& session, Guarded<activity::Engine>& tracking,
                      const UpdaterSettings& settings, const ExitHooks& hooks);

void set_session_state(Guarded<SessionState>& state, bool resolved, bool clocked_in);

// One cycle: check, download and verify, then store in Pending. Pending keeps
// what it had unless a newer verified release was downloaded.
Status check_and_download_update(Guarded<Pending>& pending, const UpdaterSettings& settings);

// Cycles with the given wait between them: the first at once, the next
// kUpdateInterval after the end of each. Stops when `wait` answers false.
void run_update_cycles(Guarded<Pending>& pending, const UpdaterSettings& settings,
                       const std::function<bool(std::chrono::seconds)>& wait);

// Body of the update thread; never returns.
[[noreturn]] void update_loop(Shared<Pending> pending, UpdaterSettings settings);

}  // namespace tavelin::update
