#pragma once
// The updater's settings from the application configuration.

#include "config/config.h"
#include "update/settings.h"

namespace tavelin::commands {

update::UpdaterSettings updater_settings(const config::Context& context);

}  // namespace tavelin::commands
