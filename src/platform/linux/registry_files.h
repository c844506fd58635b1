#pragma once
// The registry stand-in on this machine: each hive is one text file,
//   <folder>/HKEY_LOCAL_MACHINE/hive.reg and <folder>/HKEY_CURRENT_USER/hive.reg,
// read afresh whenever it changed on disk and replaced atomically on every
// change (a temporary file renamed over it, under a lock shared with other
// processes), so a crash never leaves a half-written hive.
//
// A hive is not writable, and answers access denied to every write, when
// its folder (or the nearest folder above that exists) is not writable by
// this process, or when its folder holds a file named "read-only". The
// marker is what tests use, since root may write every folder.
//
// The folder is $TAVELIN_REGISTRY_DIR, else $XDG_DATA_HOME/tavelin-registry
// (~/.local/share/tavelin-registry).

#include <filesystem>
#include <memory>

#include "platform/registry.h"

namespace tavelin::platform {

std::unique_ptr<Registry> make_file_registry(const std::filesystem::path& folder);

// The folder system_registry() uses, from the settings above.
std::filesystem::path registry_folder();

// The hive file's folder and name, for tests and tools.
std::filesystem::path hive_folder(const std::filesystem::path& folder, Hive hive);
inline constexpr const char* hive_file_name = "hive.reg";
inline constexpr const char* read_only_marker = "read-only";

}  // namespace tavelin::platform
