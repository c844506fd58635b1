#pragma once
// The embedded front end as the shell serves it under the app's own scheme.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "config/config.h"

namespace tavelin::shell {

inline constexpr std::string_view kScheme = "tavelin";
inline constexpr std::string_view kOrigin = "tavelin://localhost";

struct ServedAsset {
  std::string mime;
  std::vector<std::uint8_t> body;
};

// The asset for a request path ("/" means "/index.html"; a query or
// fragment is not part of the key). None when no asset has that key.
std::optional<Result<ServedAsset>> find_asset(std::span<const config::Asset> assets, std::string_view path);

std::string mime_type_for(std::string_view path);
Result<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> packed);

// The address of a window's page, from the configured url.
std::string page_address(std::string_view url);

}  // namespace tavelin::shell
