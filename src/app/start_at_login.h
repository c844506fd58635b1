#pragma once
// Start at login for start-up and the setup hook; the operations live with
// the commands, which the app room may use.

#include "commands/start_at_login.h"

namespace tavelin::app {

using commands::LaunchEntry;
using commands::LaunchError;
using commands::LaunchMode;
using commands::default_launch_entry;
using commands::disable_start_at_login;
using commands::enable_start_at_login;
using commands::fmt_launch_error;
using commands::is_start_at_login_enabled;

}  // namespace tavelin::app
