// Any bytes as a release manifest: the reader answers a release, nothing or
// an error text, and never crashes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "update/https_fetch.h"
#include "update/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const tavelin::update::SemVer current = *tavelin::update::parse_semver("0.1.0");
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto release = tavelin::update::read_manifest(text, current, tavelin::update::kPlatformKey);
  if (release && *release && !tavelin::update::is_https_url((*release)->url)) __builtin_trap();
  (void)tavelin::update::parse_semver(text);
  return 0;
}
