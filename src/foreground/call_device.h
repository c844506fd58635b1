#pragma once
// Whether the worker is in a call: an application that holds the
// microphone or the webcam right now, as the user's camera and microphone
// consent store records it, is a known call application or a web browser.

#include <array>
#include <string_view>

#include "platform/registry.h"

namespace tavelin::foreground {

inline constexpr std::u16string_view CONSENT_STORE_PATH =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore";

// Checked in this order.
inline constexpr std::array<std::u16string_view, 2> CONSENT_DEVICES = {u"microphone", u"webcam"};

// Tested in this order against the lower-cased subkey name; a marker counts
// wherever it appears in the name.
inline constexpr std::array<std::string_view, 16> CALL_APP_MARKERS = {
    "zoom", "teams", "skype", "webex", "slack", "discord", "meet", "whereby",
    "gotomeeting", "bluejeans", "chrome", "msedge", "firefox", "brave", "opera", "vivaldi"};

// Every registry failure only makes that key or value count as absent; the
// check itself never fails. Runs on the sampler thread and takes no lock.
bool call_device_in_use(platform::Registry& registry);
bool call_device_in_use();  // on the registry of this machine

// True when a subkey of `key` is an application that holds the device now
// (stop time 0, start time not 0) and whose name contains a marker.
bool call_app_holds_device(platform::RegistryKey& key);

}  // namespace tavelin::foreground
