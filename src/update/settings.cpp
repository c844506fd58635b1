#include "update/settings.h"

#include "update/build_settings.h"

namespace tavelin::update {

UpdaterSettings built_in_updater_settings() {
  UpdaterSettings settings;
  settings.endpoints = {build::kEndpoint};
  settings.pubkey = build::kPublicKey;
  settings.install_mode = build::kInstallMode;
  return settings;
}

}  // namespace tavelin::update
