#pragma once
// At most one tracker per session. The first launch takes the named mutex
// and opens a hidden message window; a later launch hands its working
// folder and arguments to that window and ends with exit code 0.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/single_instance_channel.h"

namespace tavelin::app {

// dwData of the copy-data message: the form sent, and the older form accepted.
inline constexpr std::uint64_t COPYDATA_ARGS_TEXT = 1542;  // fields separated by "|", up to the first NUL
inline constexpr std::uint64_t COPYDATA_ARGS_NUL = 1543;   // fields separated by NUL, all bytes
inline constexpr auto SECOND_INSTANCE_SEND_TIMEOUT = std::chrono::milliseconds(10'000);

struct SingleInstanceNames {
  std::string mutex;         // identifier + "-sim"
  std::string window_class;  // identifier + "-sic"
  std::string window_name;   // identifier + "-siw"
};
SingleInstanceNames single_instance_names(std::string_view identifier);

// The form-1543 payload: the working folder, then NUL and each argument, no
// NUL at the end. Texts are made valid UTF-8 (invalid bytes become U+FFFD).
std::vector<std::uint8_t> build_copydata_payload(std::string_view working_folder,
                                                 const std::vector<std::string>& args);

struct ForwardedLaunch {
  std::string working_folder;
  std::vector<std::string> args;
  bool operator==(const ForwardedLaunch&) const = default;
};
// Forms 1542 and 1543, decoded with U+FFFD for invalid UTF-8; nothing for
// any other dwData.
std::optional<ForwardedLaunch> parse_copydata(std::uint64_t data, std::span<const std::uint8_t> payload);

// Called on the UI thread with the second launch's arguments and folder.
using SecondInstanceCallback =
    std::function<void(const std::vector<std::string>& args, const std::string& working_folder)>;

// The window procedure's copy-data case: parses, calls back, answers 1.
std::intptr_t instance_window_proc(const SecondInstanceCallback& callback, std::uint64_t data,
                                   std::span<const std::uint8_t> payload);

// The callback start-up gives: ignores arguments and folder and shows the popover.
SecondInstanceCallback on_second_instance(std::function<void()> show_popover);

// What the first instance registers with the shell (InstanceMutexHandle and
// InstanceWindowHandle). Either may be missing.
struct SingleInstance {
  std::unique_ptr<platform::NamedMutex> mutex;
  std::unique_ptr<platform::MessageWindow> window;
};

struct SingleInstanceSetup {
  // True for a second launch that handed over: run the shell's exit
  // clean-up and end the process with exit code 0 before anything else.
  bool must_exit = false;
  // The first instance's objects; null for a second launch and for one that
  // found no window and goes on as an ordinary instance.
  std::shared_ptr<SingleInstance> instance;
};

// The start hook. `args` are the process's arguments, the program path
// first. `post` runs a task on the UI thread (default: GLib's default main
// context, the GTK loop).
SingleInstanceSetup single_instance_setup(std::string_view identifier, const std::vector<std::string>& args,
                                          SecondInstanceCallback callback, platform::UiPost post = {});

// On the exit run event: releases the mutex and destroys the window.
void release_single_instance(SingleInstance& instance);

}  // namespace tavelin::app
