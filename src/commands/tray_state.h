#pragma once
// The tray icon "main" and its two looks, clocked in and clocked out.

#include "common/result.h"
#include "shell/app.h"

namespace tavelin::commands {

inline constexpr const char* kTrayId = "main";
inline constexpr const char* kTooltipClockedIn = "Tavelin: clocked in";
inline constexpr const char* kTooltipClockedOut = "Tavelin: clocked out";

// The image of one look, decoded from its PNG bytes.
Result<shell::Image> tray_image(shell::App& app, bool clocked_in);

// The command: image first, then tooltip; a failure of the tooltip leaves
// the new image in place.
Status set_tray_state(shell::App& app, bool on);

}  // namespace tavelin::commands
