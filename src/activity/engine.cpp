#include "activity/engine.h"

namespace tavelin::activity {

const char* status_text(ActivityStatus status) {
  switch (status) {
    case ActivityStatus::Working: return "working";
    case ActivityStatus::Idle: return "idle";
    case ActivityStatus::Meeting: return "meeting";
  }
  return "working";
}

bool app_record_eq(const AppRecord& a, const AppRecord& b) {
  return a.app == b.app && a.detail == b.detail && a.kind == b.kind && a.category == b.category;
}

AppRecord Engine::current_app_record() const { return apps ? current_record : AppRecord{}; }

std::optional<std::uint32_t> Engine::recent_activity_pct() const {
  if (!activity || active_ring.empty()) return std::nullopt;
  std::uint32_t active = 0;
  for (bool entry : active_ring) active += entry ? 1 : 0;
  const auto len = static_cast<std::uint32_t>(active_ring.size());
  return (active * 100 + len / 2) / len;
}

}  // namespace tavelin::activity
