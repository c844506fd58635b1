/*
 * Switches the "main" tray icon between its clocked-in and clocked-out looks. The PNG bytes chosen
 * from config are decoded and set as the icon, and then the matching tooltip is set.
 */
#include "commands/tray_state.h"

#include "config/config.h"

namespace tavelin::commands {

Result<shell::Image> tray_image(shell::App& app, bool clocked_in) {
  return app.decode_png(clocked_in ? config::tray_icon_on() : config::tray_icon_off());
}

Status set_tray_state(shell::App& app, bool on) {
  auto tray = app.tray_by_id(kTrayId);
  if (!tray) return fail("no_tray");
  auto image = tray_image(app, on);
  if (!image) return image.failure();
  if (auto set = tray->set_icon(*image); !set) return set;
  return tray->set_tooltip(on ? kTooltipClockedIn : kTooltipClockedOut);
}

}  // namespace tavelin::commands
