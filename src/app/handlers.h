#pragma once
// The tray icon's and the popover window's handlers, called by the shell on
// the UI thread.

#include "shell/app.h"

namespace tavelin::app {

inline constexpr const char* kQuitItem = "quit";
inline constexpr const char* kQuitText = "Quit Tavelin";

// "quit" asks the shell to exit with code 0; other ids do nothing.
void on_tray_menu_event(shell::App& app, const shell::MenuEvent& event);
// A left-button release toggles the popover, unless it was hidden by losing
// focus less than 300 ms before.
void on_tray_icon_event(shell::App& app, const shell::TrayEvent& event);
// Losing focus hides the popover while HideOnBlur is set, and notes when.
void on_main_window_event(shell::App& app, const shell::WindowEvent& event);

}  // namespace tavelin::app
