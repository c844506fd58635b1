#pragma once
// The updater: created from the updater settings, it checks the manifest,
// downloads and verifies the announced package, and installs it.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "common/result.h"
#include "update/manifest.h"
#include "update/minisign.h"
#include "update/package_launch.h"
#include "update/settings.h"

namespace tavelin::update {

// What the installation does around the installer's start; tests replace
// both to watch them instead of ending the test program.
struct ExitHooks {
  std::function<void()> before_exit;        // the shell's clean-up before the process ends
  std::function<void(int code)> end_process;  // default: end the process at once
};

ExitHooks default_exit_hooks();

class Updater {
 public:
  static Result<Updater> create(const UpdaterSettings& settings);

  // A release newer than the running application for this build's platform, or none.
  Result<std::optional<ReleaseRecord>> check() const;
  // The package bytes, verified against the release's signature.
  Result<std::vector<std::uint8_t>> download(const ReleaseRecord& release) const;
  // Verifies again, writes the package, runs the clean-up, starts the installer
  // and ends the process. Returns only on failure, or when `end_process` returns.
  Status install(const ReleaseRecord& release, std::span<const std::uint8_t> package, const ExitHooks& hooks) const;

  Status verify(const ReleaseRecord& release, std::span<const std::uint8_t> package) const;

 private:
  Updater() = default;

  std::vector<std::string> endpoints_;
  MinisignPublicKey key_;
  InstallMode mode_ = InstallMode::Passive;
  std::optional<std::string> ca_file_;
  std::size_t max_package_bytes_ = 0;
  SemVer current_;
};

}  // namespace tavelin::update
