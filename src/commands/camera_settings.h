#pragma once
// Opening the camera page of the system's privacy settings. The process is
// started detached and not waited for; only a failure to start it is
// reported.

#include <functional>
#include <string>
#include <vector>

#include "common/result.h"

namespace tavelin::commands {

// Starts a program found on the search path with the arguments, without a
// console and without waiting for it. The failure is the operating
// system's error text.
using ProcessStarter = std::function<Status(const std::string& program, const std::vector<std::string>& arguments)>;

Status start_detached(const std::string& program, const std::vector<std::string>& arguments);

// The desktop's opener, given the settings address the camera page has.
inline constexpr const char* kOpener = "xdg-open";
inline constexpr const char* kCameraSettingsAddress = "ms-settings:privacy-webcam";

Status open_camera_settings(const ProcessStarter& start = start_detached);

}  // namespace tavelin::commands
