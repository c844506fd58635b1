#pragma once
// The application handle: what the program asks of the desktop shell once
// it runs. Windows by label, tray icons by id, monitors and the mouse
// pointer, the shared values under the shell's management, the runtime, the
// data folder and the way out. A backend (GTK here, a fake in tests)
// implements the platform hooks; the rules shared by all live here.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "common/result.h"
#include "config/config.h"
#include "shell/command.h"
#include "shell/runtime.h"
#include "shell/types.h"

namespace tavelin::shell {

class App;

using WindowEventHandler = std::function<void(const WindowEvent&)>;
using TrayEventHandler = std::function<void(App&, const TrayEvent&)>;
using MenuEventHandler = std::function<void(App&, const MenuEvent&)>;
using RunEventHandler = std::function<void(App&, RunEvent)>;
using CommandHandler = std::function<bool(Request&)>;
using SetupHook = std::function<Status(App&)>;

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status set_focus() = 0;
  virtual Result<bool> is_visible() = 0;
  virtual Result<PhysicalSize> outer_size() = 0;
  virtual Status set_size(LogicalSize size) = 0;
  virtual Status set_position(PhysicalPosition position) = 0;
  // The monitor the window is on; none when it is on none.
  virtual Result<std::optional<Monitor>> current_monitor() = 0;
  // Adds a handler of this window's events; called on the UI thread.
  virtual void on_event(WindowEventHandler handler) = 0;
};

struct TrayIconOptions {
  std::string id;
  Image icon;
  std::string tooltip;
  std::optional<Menu> menu;
  bool menu_on_left_click = false;  // a right click always opens the menu
  MenuEventHandler on_menu_event;
  TrayEventHandler on_tray_event;
};

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual const std::string& id() const = 0;
  virtual Status set_icon(const Image& icon) = 0;
  virtual Status set_tooltip(const std::string& text) = 0;
};

// A service: its start hook runs while the application is built, before any
// window exists, in the order of registration; its run-event hook sees the
// run events, the exit event among them.
struct Service {
  std::string name;
  std::function<Status(App&)> start;
  RunEventHandler on_event;
};

class App {
 public:
  virtual ~App() = default;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  const config::Context& config() const { return config_; }
  Runtime& runtime() { return *runtime_; }

  // Windows and tray icons.
  virtual std::shared_ptr<Window> window(std::string_view label) = 0;
  virtual Result<std::shared_ptr<TrayIcon>> create_tray_icon(TrayIconOptions options) = 0;
  virtual std::shared_ptr<TrayIcon> tray_by_id(std::string_view id) = 0;
  virtual Result<Image> decode_png(std::span<const std::uint8_t> png) = 0;

  // Monitors and the pointer, in physical pixels.
  virtual Result<CursorPosition> cursor_position() = 0;
  virtual std::optional<Monitor> monitor_from_point(std::int32_t x, std::int32_t y) = 0;
  virtual std::optional<Monitor> primary_monitor() = 0;

  // The folder named by the identifier under the local application data folder.
  Result<std::filesystem::path> app_local_data_dir() const;

  // Runs a function on the UI thread, soon; callable from any thread.
  virtual void run_on_main_thread(std::function<void()> task) = 0;
  // Runs the event loop on this thread: the configured windows are made, the
  // setup hook runs, and the process ends when the loop does.
  [[noreturn]] virtual void run() = 0;
  // Asks the event loop to end; the process then exits with this code after
  // the exit run event and the clean-up. Callable from any thread.
  virtual void exit(int code) = 0;
  // What the shell does before the process ends: the exit run event to every
  // service, then removing the tray icons. Runs once; later calls do nothing.
  // For code that ends the process itself (a second launch, an installer).
  void cleanup_before_exit();

  // Shared values, registered once and looked up by type.
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    std::lock_guard lock(managed_mutex_);
    return managed_.try_emplace(std::type_index(typeid(T)), std::static_pointer_cast<void>(std::move(value))).second;
  }
  template <class T>
  std::shared_ptr<T> state() const {
    std::lock_guard lock(managed_mutex_);
    auto found = managed_.find(std::type_index(typeid(T)));
    if (found == managed_.end()) return nullptr;
    return std::static_pointer_cast<T>(found->second);
  }

 protected:
  explicit App(config::Context config);
  // Removes the tray icons; part of the clean-up before exit.
  virtual void remove_tray_icons() = 0;
  void deliver_run_event(RunEvent event);

  friend class Builder;
  std::string bridge_key_;
  std::vector<Service> services_;
  CommandHandler command_handler_;
  SetupHook setup_hook_;

 private:
  config::Context config_;
  std::unique_ptr<Runtime> runtime_;
  mutable std::mutex managed_mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> managed_;
  std::once_flag cleaned_up_;
};

}  // namespace tavelin::shell
