#pragma once
// The release manifest the maker publishes: which version is current, and for
// each platform the package's address and its minisign signature.

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "update/semver.h"

namespace tavelin::update {

// The announced release as the check returns it; the installation gets the
// whole record back.
struct ReleaseRecord {
  std::string version;  // the manifest's text, as the page is shown it
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string platform;   // key of the chosen entry under "platforms"
  std::string url;        // HTTPS address of the package
  std::string signature;  // minisign signature, file text or its base64 form
};

// This build's entry under "platforms".
#if defined(_WIN32)
inline constexpr std::string_view kPlatformKey = "windows-x86_64";
#else
inline constexpr std::string_view kPlatformKey = "linux-x86_64";
#endif

// A manifest larger than this is refused before it is read.
inline constexpr std::size_t kMaxManifestBytes = 1024 * 1024;

// No value when the manifest announces nothing newer than `current`.
Result<std::optional<ReleaseRecord>> read_manifest(std::string_view text, const SemVer& current,
                                                   std::string_view platform_key);

}  // namespace tavelin::update
