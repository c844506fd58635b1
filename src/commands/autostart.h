#pragma once
// The page's settings switch for start at login.

#include <nlohmann/json.hpp>

#include "commands/start_at_login.h"
#include "common/result.h"
#include "platform/registry.h"

namespace tavelin::commands {

// Answers true or false; a registry failure is the failure text.
Result<nlohmann::json> autostart_get(platform::Registry& registry, const LaunchEntry& entry);
Result<nlohmann::json> autostart_get(const LaunchEntry& entry);

// `on` true enables, false disables; answers null.
Result<nlohmann::json> handle_autostart_set(platform::Registry& registry, const LaunchEntry& entry, bool on);
Result<nlohmann::json> handle_autostart_set(const LaunchEntry& entry, bool on);

}  // namespace tavelin::commands
