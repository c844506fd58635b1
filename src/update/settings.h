#pragma once
// What the updater is created from: the manifest addresses, the public key
// that signs releases and the installer's mode. The built-in values are build
// settings; tests and other deployments pass their own.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tavelin::update {

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // HTTPS addresses of the manifest, tried in order
  std::string pubkey;                  // base64 of the minisign public key file
  std::string install_mode;            // "passive"
  // Certificates to trust instead of the system's (tests bring their own CA).
  std::optional<std::string> ca_file;
  // Largest package accepted; a release is an installer of a few megabytes.
  std::size_t max_package_bytes = 256u * 1024 * 1024;
};

// The settings this build was configured with.
UpdaterSettings built_in_updater_settings();

}  // namespace tavelin::update
