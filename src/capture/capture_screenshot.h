#pragma once
// The capture_screenshot command: one picture of all monitors into the shots
// folder, answered with what the worker was doing at that moment.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "activity/engine.h"
#include "capture/monitor_capture.h"
#include "common/guarded.h"
#include "common/result.h"

namespace tavelin::capture {

// The reply; absent values are written as null, every key always present.
struct ScreenshotInfo {
  std::string path;
  std::uint64_t size = 0;
  std::string taken_at;
  std::optional<std::string> app;
  std::optional<std::string> detail;
  std::optional<std::string> kind;
  std::optional<std::uint32_t> activity_pct;
};

// Compact JSON: path, size, taken_at, app, detail, kind, activity_pct. A path
// byte sequence that is not UTF-8 is written as U+FFFD.
std::string screenshot_info_json(const ScreenshotInfo& info);

// <Unix ms>-<process id>, both plain decimal.
std::string shot_stem(std::int64_t unix_ms, std::uint32_t process_id);

// The blocking work of one capture: prune the folder, then capture into it.
Result<ShotFile> shot_task(const std::filesystem::path& shots_folder, const std::string& stem,
                           CaptureSources sources);

// Where the command reads the time and its process id; tests fix both.
struct ShotClock {
  std::function<std::int64_t()> now_ms;        // Unix milliseconds, sub-millisecond part truncated
  std::function<std::uint32_t()> process_id;
};
ShotClock system_shot_clock();

// The command body. Blocks for the whole capture, so the caller runs it off
// the UI thread. The Engine is locked only to read the tracking flag, the
// current application and the activity share; `shots_folder` is shots_dir's
// result, whose failure is answered only once tracking is known to be on.
// Answers the ScreenshotInfo JSON, or one error text ("tracking_off", ...).
Result<std::string> capture_screenshot(Guarded<activity::Engine>& engine,
                                       const Result<std::filesystem::path>& shots_folder,
                                       CaptureSources sources, const ShotClock& clock = system_shot_clock());

}  // namespace tavelin::capture
