#pragma once
// The shots folder: where screenshots wait for their upload, the guard that
// keeps the page's file commands inside it, and the removal of day-old shots.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tavelin::capture {

// The local data folder joined with "shots"; the folder's own failure text
// ("unknown path") is passed on. Used as written, never canonicalised.
Result<std::filesystem::path> shots_dir(const Result<std::filesystem::path>& local_data_folder);

// Whether every component of `folder` equals, in order, the component at the
// same place of `path`. Whole components only: "/a/shots2" is not inside
// "/a/shots".
bool path_within(const std::filesystem::path& folder, const std::filesystem::path& path);

// The canonical form of `requested` (relative to the current folder) when it
// exists and lies inside the canonical shots folder; else the operating
// system's error text, or "path_not_allowed".
Result<std::filesystem::path> resolve_shot_path(const Result<std::filesystem::path>& shots_folder,
                                                std::string_view requested);

// The whole content of a file inside the shots folder.
Result<std::vector<std::uint8_t>> read_file(const Result<std::filesystem::path>& shots_folder,
                                            std::string_view requested);

// Deletes a file inside the shots folder.
Status delete_file(const Result<std::filesystem::path>& shots_folder, std::string_view requested);

// File times in 100-nanosecond units; a day is 864,000,000,000 of them.
inline constexpr std::int64_t kShotMaxAgeFileTime = 864'000'000'000;

// The part of a file name after its last dot; empty when the name has no dot
// or its only dot is the first character.
std::string_view file_name_extension(std::string_view name);

// Whether an entry last written at `written` is old at `now` (both in file
// time units): not in the future and strictly more than a day ago.
bool is_old_shot(std::int64_t now, std::int64_t written);

// Removes every "*.webp" entry directly in the folder that is more than a
// day old. Reports nothing: a folder that cannot be listed is left alone and
// entries that cannot be read or removed are skipped.
void prune_old_shots(const std::filesystem::path& folder);
// The same with the clock given: the current time in file time units since
// the Unix epoch, read once per entry.
void prune_old_shots(const std::filesystem::path& folder, const std::function<std::int64_t()>& now);

// The system clock in file time units since the Unix epoch.
std::int64_t file_time_now();

// The retention thread's body: prunes at once, then every 60 seconds, forever.
[[noreturn]] void shots_retention_loop(std::filesystem::path shots_folder);

}  // namespace tavelin::capture
