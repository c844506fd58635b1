#include <sys/stat.h>

#include <system_error>
#include <thread>

#include "app/handlers.h"
#include "app/run.h"
#include "app/workers.h"
#include "commands/hide_on_blur.h"
#include "commands/popover.h"
#include "commands/shared_values.h"
#include "commands/tray_state.h"
#include "common/os_error.h"
#include "shell/fatal.h"

namespace tavelin::app {

namespace {

bool entry_exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

template <class Body>
void spawn_detached(Body body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error& e) {
    shell::fatal(std::string("failed to spawn thread: ") + os_error_text(e.code()));
  }
}

}  // namespace

Status setup_app(shell::App& app, activity::SharedEngine engine, const SetupEffects& effects) {
  shell::Menu menu{{shell::MenuItem{kQuitItem, kQuitText, true, std::nullopt}}};

  auto icon = commands::tray_image(app, false);
  if (!icon) return icon.failure();
  shell::TrayIconOptions tray;
  tray.id = commands::kTrayId;
  tray.icon = std::move(*icon);
  tray.tooltip = commands::kTooltipClockedOut;
  tray.menu = std::move(menu);
  tray.menu_on_left_click = false;
  tray.on_menu_event = on_tray_menu_event;
  tray.on_tray_event = on_tray_icon_event;
  if (auto created = app.create_tray_icon(std::move(tray)); !created) return created.failure();

  if (auto window = commands::main_window(app))
    window->on_event([&app](const shell::WindowEvent& event) { on_main_window_event(app, event); });

  auto folder = app.app_local_data_dir();
  if (!folder) return folder.failure();
  std::error_code error;
  std::filesystem::create_directories(*folder, error);
  if (error) return fail(os_error_text(error));

  if (auto hide_on_blur = app.state<commands::HideOnBlur>())
    hide_on_blur->on.store(commands::keep_open_absent(*folder));

  if (!entry_exists(*folder / kAutostartMarker)) {
    // Once, at the first run; a failure is not retried at later starts.
    (void)effects.enable_start_at_login(app);
    (void)commands::write_marker(*folder / kAutostartMarker);
  }

  Workers workers = effects.workers(app, std::move(engine), *folder / kShotsFolder);
  spawn_detached(std::move(workers.retention));
  spawn_detached(std::move(workers.sampler));
  spawn_detached(std::move(workers.update));

  if (!has_minimized_flag()) commands::show_popover(app);
  return {};
}

}  // namespace tavelin::app
