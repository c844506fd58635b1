/*
 * Builds the updater settings from the built-in defaults, replacing only the endpoints, the public
 * key and the Windows install mode with the configured values.
 */
#include "commands/update_settings.h"

namespace tavelin::commands {

update::UpdaterSettings updater_settings(const config::Context& context) {
  auto settings = update::built_in_updater_settings();
  settings.endpoints = context.updater.endpoints;
  settings.pubkey = context.updater.pubkey;
  settings.install_mode = context.updater.windows_install_mode;
  return settings;
}

}  // namespace tavelin::commands
