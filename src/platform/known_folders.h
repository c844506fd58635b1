#pragma once
// The user's folder for local application data (the Windows known folder).

#include <filesystem>

#include "common/result.h"

namespace tavelin::platform {

// $XDG_DATA_HOME, else ~/.local/share.
Result<std::filesystem::path> local_data_folder();

}  // namespace tavelin::platform
