#include "app/workers.h"

#include <chrono>
#include <thread>

#include "commands/update_settings.h"
#include "update/update_manager.h"

namespace tavelin::app {

namespace {

// FIXME: the body of a worker whose loop is not built yet; it does nothing
// until the loop replaces it.
[[noreturn]] void idle_forever() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
}

}  // namespace

Workers worker_bodies(shell::App& app, activity::SharedEngine engine, std::filesystem::path shots_folder) {
  Workers workers;
  workers.retention = [shots_folder = std::move(shots_folder)] { idle_forever(); };
  workers.sampler = [engine = std::move(engine)] { idle_forever(); };

  auto pending = app.state<Guarded<update::Pending>>();
  auto settings = app.state<update::UpdaterSettings>();
  update::UpdaterSettings copy = settings ? *settings : commands::updater_settings(app.config());
  workers.update = [pending, copy = std::move(copy)] {
    if (!pending) idle_forever();
    update::update_loop(pending, copy);
  };
  return workers;
}

Status enable_start_at_login(shell::App&) {
  // FIXME: start at login is not built yet; the first run records its
  // marker all the same, as it does when enabling fails.
  return fail("start at login is not available");
}

}  // namespace tavelin::app
