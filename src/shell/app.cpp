/*
 * Implements the rules every backend shares: the per-app data folder path, handing one run event
 * to each service that has a hook, and a one-time clean-up before exit.
 */
#include "shell/app.h"

#include "platform/known_folders.h"

namespace tavelin::shell {

App::App(config::Context config) : config_(std::move(config)), runtime_(std::make_unique<Runtime>()) {}

Result<std::filesystem::path> App::app_local_data_dir() const {
  auto base = platform::local_data_folder();
  if (!base) return base.failure();
  return *base / config_.identifier;
}

void App::deliver_run_event(RunEvent event) {
  for (auto& service : services_)
    if (service.on_event) service.on_event(*this, event);
}

void App::cleanup_before_exit() {
  // The exit event goes out before the tray icons are removed; once this has run, later calls skip
  // both steps.
  std::call_once(cleaned_up_, [this] {
    deliver_run_event(RunEvent::Exit);
    remove_tray_icons();
  });
}

}  // namespace tavelin::shell
