#include "update/update_manager.h"

#include <thread>

namespace tavelin::update {

std::optional<std::string> update_ready(Guarded<Pending>& state) {
  auto pending = state.lock();
  if (pending.poisoned() || !pending->update) return std::nullopt;
  return pending->update->release.version;
}

Status install_update(Guarded<Pending>& state, Guarded<SessionState>& session, Guarded<activity::Engine>& tracking,
                      const UpdaterSettings& settings, const ExitHooks& hooks) {
  // Locals are released in reverse order of taking: Engine, then SessionState.
  auto session_lock = session.lock();
  if (session_lock.poisoned()) return fail(kPoisonedLock);
  auto engine_lock = tracking.lock();
  if (engine_lock.poisoned()) return fail(kPoisonedLock);
  if (!session_lock->resolved || session_lock->clocked_in || engine_lock->tracking) return fail(kGateClosed);

  std::optional<PendingUpdate> update;
  {
    auto pending = state.lock();
    if (pending.poisoned()) return fail(kPoisonedLock);
    update = std::move(pending->update);
    pending->update.reset();
  }
  if (!update) return fail(kNoUpdate);

  // SessionState and the Engine stay held: nothing may start tracking while
  // the installer takes over. A failure drops the package with `update`.
  auto updater = Updater::create(settings);
  if (!updater) return updater.failure();
  return updater->install(update->release, update->package, hooks);
}

void set_session_state(Guarded<SessionState>& state, bool resolved, bool clocked_in) {
  auto session = state.lock();  // written through a poisoned lock all the same
  session->resolved = resolved;
  session->clocked_in = clocked_in;
}

Status check_and_download_update(Guarded<Pending>& pending, const UpdaterSettings& settings) {
  auto updater = Updater::create(settings);
  if (!updater) return updater.failure();
  auto release = updater->check();
  if (!release) return release.failure();
  if (!*release) return {};
  auto package = updater->download(**release);
  if (!package) return package.failure();

  auto held = pending.lock();
  if (held.poisoned()) return {};  // the download is dropped; nothing is stored
  held->update = PendingUpdate{std::move(**release), std::move(*package)};
  return {};
}

void run_update_cycles(Guarded<Pending>& pending, const UpdaterSettings& settings,
                       const std::function<bool(std::chrono::seconds)>& wait) {
  do {
    // A failed cycle is not reported anywhere; the next one comes after the interval.
    (void)check_and_download_update(pending, settings);
  } while (wait(kUpdateInterval));
}

void update_loop(Shared<Pending> pending, UpdaterSettings settings) {
  run_update_cycles(*pending, settings, [](std::chrono::seconds interval) {
    std::this_thread::sleep_for(interval);
    return true;
  });
  std::abort();  // unreachable: the wait above never answers false
}

}  // namespace tavelin::update
