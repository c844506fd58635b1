/*
 * Finds the local data folder from XDG_DATA_HOME, else from HOME with .local/share, and takes each
 * only when it is an absolute path.
 */
#include "platform/known_folders.h"

#include <cstdlib>

namespace tavelin::platform {

Result<std::filesystem::path> local_data_folder() {
  // An empty or relative value is skipped and the next source is tried.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') return std::filesystem::path(data);
  if (const char* home = std::getenv("HOME"); home && *home == '/')
    return std::filesystem::path(home) / ".local" / "share";
  return fail("the local application data folder could not be resolved: HOME is not set");
}

}  // namespace tavelin::platform
