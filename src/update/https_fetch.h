#pragma once
// One HTTPS GET into memory: TLS verified, HTTPS only (redirects included),
// the body bounded by a size limit.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tavelin::update {

struct FetchLimits {
  std::size_t max_bytes = 0;
  std::optional<std::string> ca_file;
};

bool is_https_url(std::string_view url);

Result<std::vector<std::uint8_t>> https_get(const std::string& url, const FetchLimits& limits);

}  // namespace tavelin::update
