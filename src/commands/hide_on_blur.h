#pragma once
// The keep-open choice: the HideOnBlur flag and the `keep-open` marker in
// the data folder, which change together.

#include <filesystem>

#include "common/result.h"
#include "commands/shared_values.h"
#include "shell/app.h"

namespace tavelin::commands {

inline constexpr const char* kKeepOpenMarker = "keep-open";

// True when the metadata of `keep-open` in the folder cannot be read, for
// whatever reason; false when it can (a file or a folder of that name).
bool keep_open_absent(const std::filesystem::path& folder);

// Writes a marker file with the content "1", creating or replacing it.
Status write_marker(const std::filesystem::path& file);
// Deletes a marker file; one that does not exist counts as deleted.
Status remove_marker(const std::filesystem::path& file);

bool hide_on_blur_get(const HideOnBlur& state);
// The marker first; the flag changes only when the marker did.
Status hide_on_blur_set(shell::App& app, HideOnBlur& state, bool on);

}  // namespace tavelin::commands
