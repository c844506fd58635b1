#include "app/workers.h"

#include <chrono>
#include <thread>

#include "app/start_at_login.h"
#include "capture/shots_folder.h"
#include "commands/update_settings.h"
#include "foreground/sampler.h"
#include "update/update_manager.h"

namespace tavelin::app {

namespace {

// Only reached when start-up did not register a value the thread needs,
// which it always does.
[[noreturn]] void idle_forever() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
}

}  // namespace

Workers worker_bodies(shell::App& app, activity::SharedEngine engine, std::filesystem::path shots_folder) {
  Workers workers;
  workers.retention = [shots_folder = std::move(shots_folder)] { capture::shots_retention_loop(shots_folder); };
  workers.sampler = [engine = std::move(engine)] {
    foreground::sample_foreground_loop(engine, foreground::system_probes());
  };

  auto pending = app.state<Guarded<update::Pending>>();
  auto settings = app.state<update::UpdaterSettings>();
  update::UpdaterSettings copy = settings ? *settings : commands::updater_settings(app.config());
  workers.update = [pending, copy = std::move(copy)] {
    if (!pending) idle_forever();
    update::update_loop(pending, copy);
  };
  return workers;
}

Status switch_on_start_at_login(shell::App& app) {
  auto entry = app.state<LaunchEntry>();
  if (!entry) return fail("start at login was not set up");
  if (auto failed = commands::enable_start_at_login(*entry)) return fail(fmt_launch_error(*failed));
  return {};
}

}  // namespace tavelin::app
