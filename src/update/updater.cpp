#include "update/updater.h"

#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "update/https_fetch.h"

namespace tavelin::update {

ExitHooks default_exit_hooks() {
  ExitHooks hooks;
  hooks.before_exit = [] {};
  hooks.end_process = [](int code) {
    std::fflush(nullptr);
    // Other threads still hold the Engine's users; static destructors must not run under them.
    ::_exit(code);
  };
  return hooks;
}

Result<Updater> Updater::create(const UpdaterSettings& settings) {
  Updater updater;
  if (settings.endpoints.empty()) return fail("the updater has no endpoint");
  for (const auto& endpoint : settings.endpoints) {
    if (!is_https_url(endpoint)) return fail("the update endpoint is not an HTTPS address: " + endpoint);
  }
  auto key = parse_minisign_public_key(settings.pubkey);
  if (!key) return key.failure();
  auto mode = parse_install_mode(settings.install_mode);
  if (!mode) return mode.failure();
  auto current = parse_semver(kAppVersion);
  if (!current) return fail("the application's version is not a semantic version");
  updater.endpoints_ = settings.endpoints;
  updater.key_ = *key;
  updater.mode_ = *mode;
  updater.ca_file_ = settings.ca_file;
  updater.max_package_bytes_ = settings.max_package_bytes;
  updater.current_ = std::move(*current);
  return updater;
}

Result<std::optional<ReleaseRecord>> Updater::check() const {
  // Endpoints are tried in order; the first one that answers with a readable
  // manifest decides, and the last failure is reported when none does.
  Failure last{"the updater has no endpoint"};
  for (const auto& endpoint : endpoints_) {
    auto body = https_get(endpoint, FetchLimits{kMaxManifestBytes, ca_file_});
    if (!body) {
      last = body.failure();
      continue;
    }
    std::string_view text(reinterpret_cast<const char*>(body->data()), body->size());
    auto release = read_manifest(text, current_, kPlatformKey);
    if (release) return release;
    last = release.failure();
  }
  return last;
}

Status Updater::verify(const ReleaseRecord& release, std::span<const std::uint8_t> package) const {
  auto signature = parse_minisign_signature(release.signature);
  if (!signature) return signature.failure();
  return verify_minisign(key_, *signature, package);
}

Result<std::vector<std::uint8_t>> Updater::download(const ReleaseRecord& release) const {
  // The signature is read first: a release we could never verify is not downloaded.
  auto signature = parse_minisign_signature(release.signature);
  if (!signature) return signature.failure();
  auto package = https_get(release.url, FetchLimits{max_package_bytes_, ca_file_});
  if (!package) return package.failure();
  if (Status verified = verify_minisign(key_, *signature, *package); !verified) return verified.failure();
  return package;
}

Status Updater::install(const ReleaseRecord& release, std::span<const std::uint8_t> package,
                        const ExitHooks& hooks) const {
  if (Status verified = verify(release, package); !verified) return verified;
  auto path = write_private_package(package, release.url);
  if (!path) return path.failure();
  if (hooks.before_exit) hooks.before_exit();
  if (Status started = start_installer(*path, mode_); !started) {
    remove_private_package(*path);
    return started;
  }
  if (hooks.end_process) {
    hooks.end_process(0);
  } else {
    default_exit_hooks().end_process(0);
  }
  return {};
}

}  // namespace tavelin::update
