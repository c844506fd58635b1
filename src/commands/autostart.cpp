#include "commands/autostart.h"

namespace tavelin::commands {

Result<nlohmann::json> autostart_get(platform::Registry& registry, const LaunchEntry& entry) {
  LaunchAnswer answer = is_start_at_login_enabled(registry, entry);
  if (answer.error) return fail(fmt_launch_error(*answer.error));
  return nlohmann::json(answer.value);
}

Result<nlohmann::json> autostart_get(const LaunchEntry& entry) {
  return autostart_get(platform::system_registry(), entry);
}

Result<nlohmann::json> handle_autostart_set(platform::Registry& registry, const LaunchEntry& entry, bool on) {
  LaunchStatus status = on ? enable_start_at_login(registry, entry) : disable_start_at_login(registry, entry);
  if (status) return fail(fmt_launch_error(*status));
  return nlohmann::json(nullptr);
}

Result<nlohmann::json> handle_autostart_set(const LaunchEntry& entry, bool on) {
  return handle_autostart_set(platform::system_registry(), entry, on);
}

}  // namespace tavelin::commands
