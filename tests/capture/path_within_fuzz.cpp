// The shots-folder guard's component comparison against a plain string
// oracle: for canonical-looking paths, "inside" means equal, or a prefix
// followed by a separator. Arbitrary paths must never crash it, and it must
// stay reflexive.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "capture/shots_folder.h"

namespace {

// A canonical-looking absolute path built from the bytes: components of
// letters from a tiny alphabet (so that prefixes and siblings are common),
// no "." or "..", no doubled or trailing separator.
std::string canonical_like(const std::uint8_t*& data, std::size_t& size) {
  std::string path;
  std::size_t components = size ? data[0] % 5 : 0;
  if (size) ++data, --size;
  for (std::size_t i = 0; i < components && size >= 2; ++i) {
    std::size_t length = 1 + data[0] % 4;
    ++data, --size;
    path.push_back('/');
    for (std::size_t j = 0; j < length && size; ++j, ++data, --size) path.push_back("ab2."[data[0] % 4]);
    if (path.size() >= 2 && (path.ends_with("/.") || path.ends_with("/.."))) path.push_back('a');
  }
  return path.empty() ? "/" : path;
}

bool oracle(const std::string& folder, const std::string& path) {
  if (folder == "/") return true;
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            path[folder.size()] == '/');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tavelin::capture::path_within;
  const std::string raw(reinterpret_cast<const char*>(data), size);
  const std::size_t split = raw.find('\n');
  const std::string left = raw.substr(0, split);
  const std::string right = split == std::string::npos ? std::string() : raw.substr(split + 1);
  (void)path_within(left, right);
  if (!path_within(left, left)) std::abort();

  const std::string folder = canonical_like(data, size);
  const std::string path = canonical_like(data, size);
  if (path_within(folder, path) != oracle(folder, path)) std::abort();
  // A sibling that only extends the last name is never inside.
  if (folder != "/" && path_within(folder, folder + "2")) std::abort();
  if (!path_within(folder, folder + "/x")) std::abort();
  return 0;
}
