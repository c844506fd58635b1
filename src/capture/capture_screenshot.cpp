#include "capture/capture_screenshot.h"

#include <unistd.h>

#include <chrono>
#include <exception>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "activity/time_text.h"
#include "capture/shots_folder.h"

namespace tavelin::capture {

namespace {

nlohmann::ordered_json text_or_null(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::string screenshot_info_json(const ScreenshotInfo& info) {
  nlohmann::ordered_json reply;
  reply["path"] = info.path;
  reply["size"] = info.size;
  reply["taken_at"] = info.taken_at;
  reply["app"] = text_or_null(info.app);
  reply["detail"] = text_or_null(info.detail);
  reply["kind"] = text_or_null(info.kind);
  reply["activity_pct"] = info.activity_pct ? nlohmann::ordered_json(*info.activity_pct) : nullptr;
  return reply.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string shot_stem(std::int64_t unix_ms, std::uint32_t process_id) {
  return fmt::format("{}-{}", unix_ms, process_id);
}

Result<ShotFile> shot_task(const std::filesystem::path& shots_folder, const std::string& stem,
                           CaptureSources sources) {
  prune_old_shots(shots_folder);
  return capture_all_monitors(shots_folder, stem, sources);
}

ShotClock system_shot_clock() {
  return ShotClock{
      [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
      },
      [] { return static_cast<std::uint32_t>(::getpid()); },
  };
}

Result<std::string> capture_screenshot(Guarded<activity::Engine>& engine, const Result<std::filesystem::path>& shots_folder,
                                       CaptureSources sources, const ShotClock& clock) {
  activity::AppRecord record;
  std::optional<std::uint32_t> activity_pct;
  {
    // A lock left poisoned by an earlier holder is used all the same.
    auto locked = engine.lock();
    if (!locked->tracking) return fail("tracking_off");
    record = locked->current_app_record();
    activity_pct = locked->recent_activity_pct();
  }

  if (!shots_folder) return shots_folder.failure();
  const std::int64_t now_ms = clock.now_ms();
  const std::string stem = shot_stem(now_ms, clock.process_id());

  // The caller already runs this off the UI thread, so the blocking task runs
  // here; a fault inside it becomes the failed task's reply.
  Result<ShotFile> shot = fail("capture task failed: no result");
  try {
    shot = shot_task(*shots_folder, stem, sources);
  } catch (const std::exception& fault) {
    return fail(fmt::format("capture task failed: {}", fault.what()));
  } catch (...) {
    return fail("capture task failed: unknown fault");
  }
  if (!shot) return shot.failure();

  ScreenshotInfo info;
  info.path = shot->path.string();
  info.size = shot->size;
  info.taken_at = activity::format_utc_rfc3339_millis(now_ms);
  info.app = std::move(record.app);
  info.detail = std::move(record.detail);
  info.kind = std::move(record.kind);
  info.activity_pct = activity_pct;
  return screenshot_info_json(info);
}

}  // namespace tavelin::capture
