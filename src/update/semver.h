#pragma once
// Semantic versions (MAJOR.MINOR.PATCH[-pre][+build]) and their precedence.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavelin::update {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers
  std::string build;                    // kept, but never compared
};

// Strict parse: no leading "v", no leading zeros in numbers, no empty identifiers.
std::optional<SemVer> parse_semver(std::string_view text);

// Precedence: numbers first, a pre-release below its release, identifiers
// compared one by one (numeric below alphanumeric). Build metadata is ignored.
std::strong_ordering compare_semver(const SemVer& a, const SemVer& b);

// The running application's version.
inline constexpr std::string_view kAppVersion = "0.1.0";

}  // namespace tavelin::update
