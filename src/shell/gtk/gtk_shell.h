#pragma once
// The shell on Linux: GTK 3, WebKitGTK 4.1 and GtkStatusIcon. The program
// passes create_app to the builder; the rest serves the desktop tests and
// the benchmark, which drive a real window without the event loop's end.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "config/config.h"
#include "shell/app.h"
#include "shell/types.h"

namespace tavelin::shell::gtk {

// The backend factory: opens the display and makes the App (no window yet).
Result<std::unique_ptr<App>> create_app(config::Context context);

// --- For tests and benchmarks -------------------------------------------
// Creates the configured windows and runs the setup hook, as the event loop
// does when it is ready, without running the loop.
Status open_windows_and_setup(App& app);
// Runs the event loop until the predicate holds or the time is up; true
// when the predicate held.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit);
void pump_for(std::chrono::milliseconds duration);
// Called once the window's page has finished loading (at once if it has).
void on_page_loaded(App& app, std::string_view label, std::function<void()> callback);
// Runs an async JavaScript function body in the window's page and gives the
// JSON text of its result, or the text of what it threw.
void call_javascript(App& app, std::string_view label, const std::string& body,
                     std::function<void(Result<std::string>)> done);
// The tray icon's rectangle on screen, once a tray host has embedded it.
std::optional<Rect> tray_geometry(App& app, std::string_view id);
// The code given to the last exit request, if any.
std::optional<int> requested_exit(App& app);
// The X11 window id of a window, for tools such as xdotool.
unsigned long x11_window_id(App& app, std::string_view label);

}  // namespace tavelin::shell::gtk
