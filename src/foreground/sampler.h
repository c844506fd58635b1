#pragma once
// The sampler thread: about once a second, while tracking is on, it gathers
// the time, input idleness, the lock screen and (when applications are
// observed) the foreground application, then records the tick into the
// Engine. It holds the Engine lock twice per tracked tick, briefly, and
// never while it calls the system.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "activity/engine.h"
#include "foreground/address_bar.h"
#include "platform/foreground_window.h"
#include "platform/ui_automation.h"

namespace tavelin::foreground {

// What the sampler asks of the system, one function per question, so that
// the app wires the real ones and tests inject fakes. An empty function
// answers with the neutral value of a failed call.
struct SamplerProbes {
  std::function<void(std::chrono::milliseconds)> sleep;
  std::function<std::int64_t()> utc_now_ms;                       // Unix ms, rounded down
  std::function<std::optional<std::uint32_t>()> last_input_tick;  // GetLastInputInfo
  std::function<std::uint32_t()> tick_count;                      // GetTickCount
  std::function<bool()> input_desktop_open;                       // OpenInputDesktop + CloseDesktop
  std::function<std::optional<platform::WindowHandle>()> foreground_window;
  std::function<std::uint32_t(platform::WindowHandle)> window_process_id;
  std::function<std::optional<std::string>(std::uint32_t)> process_image_path;
  std::function<std::string(platform::WindowHandle)> window_title;
  std::function<std::optional<std::string>()> executable_path;  // of the tracker itself
  std::function<std::unique_ptr<platform::UIAutomation>()> create_automation;
  std::function<bool()> call_device_in_use;
  SearchClock search_clock = real_search_clock();  // address-bar cache and retries
};

// The real probes of this machine: X11 idleness and foreground window,
// no automation, the registry's call-device check, the system clocks.
SamplerProbes system_probes();

// The thread's own state, made at its start and kept for its life.
struct SamplerState {
  std::string own_exe_name;
  std::unique_ptr<platform::UIAutomation> automation;
  std::optional<AddressBarCache> cache;
  bool in_call = false;
  std::uint64_t tick_count = 0;
};

// The lower-cased file name of an executable path; empty when unknown.
std::string own_exe_name(const std::optional<std::string>& executable_path);

SamplerState start_sampler(const SamplerProbes& probes);

// The classified foreground application, or nothing (no window, no
// process, the tracker's own window in front).
std::optional<activity::AppRecord> probe_foreground(const SamplerProbes& probes, SamplerState& state);

// One tick: the sleep, the flag read, the probes, the recording.
void sampler_tick(Guarded<activity::Engine>& engine, const SamplerProbes& probes, SamplerState& state);

// The thread body; never returns.
[[noreturn]] void sample_foreground_loop(activity::SharedEngine engine, SamplerProbes probes);

}  // namespace tavelin::foreground
