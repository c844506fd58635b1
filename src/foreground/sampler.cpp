/*
 * Each tick sleeps, copies the Engine's tracking, apps and activity flags under a short lock, asks
 * the probes outside any lock, then locks again to record a TickInput unless tracking was switched
 * off in between. probe_foreground walks from the foreground window to its process id, image path
 * and title, reads a browser's address bar only when that browser's table row allows it, and hands
 * everything to classify_foreground. SamplerState carries the tracker's own file name, the
 * automation object, the address-bar cache, the last call-device answer and a tick counter from
 * one tick to the next.
 */
#include "foreground/sampler.h"

#include <thread>

#include "activity/tick.h"
#include "foreground/classification.h"
#include "foreground/unicode_text.h"

namespace tavelin::foreground {

namespace {

constexpr std::chrono::milliseconds kTickSleep{1000};
// The call device is asked on tracked ticks 1, 6, 11 and so on; the ticks between reuse the answer
// kept in state.in_call.
constexpr std::uint64_t kCallCheckEvery = 5;

// Both separators count, so C:\Apps\Code.exe and /usr/bin/code each give the part after the last
// one; a path with no separator comes back whole.
std::string_view file_name_of(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The subtraction is unsigned 32-bit, so a wrap between the two readings still gives the small
// true gap: 5 minus 0xFFFFFFFB is 10. A missing probe or a failed query counts as no idleness at
// all.
std::uint32_t idle_ms_of(const SamplerProbes& probes) {
  if (!probes.last_input_tick || !probes.tick_count) return 0;
  std::optional<std::uint32_t> last_input = probes.last_input_tick();
  if (!last_input) return 0;
  return probes.tick_count() - *last_input;  // wraps like the tick count itself
}

// A missing probe counts as locked, unlike idle_ms_of, where a missing probe counts as not idle.
bool desktop_locked(const SamplerProbes& probes) {
  return !probes.input_desktop_open || !probes.input_desktop_open();
}

struct Flags {
  bool tracking, apps, activity;
};

}  // namespace

// Lower-cased with the same to_lower_full as probe_foreground, so the two names compare equal
// whatever the case of the path.
std::string own_exe_name(const std::optional<std::string>& executable_path) {
  if (!executable_path) return {};
  return to_lower_full(file_name_of(*executable_path));
}

SamplerState start_sampler(const SamplerProbes& probes) {
  SamplerState state;
  state.own_exe_name = own_exe_name(probes.executable_path ? probes.executable_path() : std::nullopt);
  if (probes.create_automation) state.automation = probes.create_automation();
  return state;
}

std::optional<activity::AppRecord> probe_foreground(const SamplerProbes& probes, SamplerState& state) {
  if (!probes.foreground_window || !probes.window_process_id || !probes.process_image_path) return std::nullopt;
  std::optional<platform::WindowHandle> window = probes.foreground_window();
  if (!window) return std::nullopt;
  const std::uint32_t process_id = probes.window_process_id(*window);
  if (process_id == 0) return std::nullopt;
  std::optional<std::string> path = probes.process_image_path(process_id);
  if (!path) return std::nullopt;

  const std::string_view file_name = file_name_of(*path);
  // While the tracker's own popover is in front, the current application
  // stays what it was.
  if (to_lower_full(file_name) == state.own_exe_name) return std::nullopt;

  // Without a title probe the title is empty, and classification works from the file name alone.
  const std::string title = probes.window_title ? probes.window_title(*window) : std::string();
  std::optional<std::string> host;
  const BrowserRow* browser = find_browser(normalize_app_key(file_name));
  // Only browsers whose row sets reads_address_bar get a host; for every other application host
  // stays empty.
  if (browser && browser->reads_address_bar) {
    host = read_address_bar(state.cache, state.automation.get(), *window, title, probes.search_clock);
  }
  return classify_foreground(file_name, title, host);
}

void sampler_tick(Guarded<activity::Engine>& engine, const SamplerProbes& probes, SamplerState& state) {
  if (probes.sleep) probes.sleep(kTickSleep);

  Flags flags{};
  {
    auto held = engine.lock();
    flags = Flags{held->tracking, held->apps, held->activity};
  }
  // An untracked tick returns before the counter moves, so the call-device cadence counts tracked
  // ticks only.
  if (!flags.tracking) return;

  state.tick_count += 1;
  // The call device is only asked while applications are observed.
  if (flags.apps && state.tick_count % kCallCheckEvery == 1 && probes.call_device_in_use) {
    state.in_call = probes.call_device_in_use();
  }

  activity::TickInput input;
  input.now_ms = probes.utc_now_ms ? probes.utc_now_ms() : 0;
  input.idle_ms = idle_ms_of(probes);
  input.locked = desktop_locked(probes);
  // With activity off, idleness reads as zero, while the lock state still goes through.
  if (!flags.activity) input.idle_ms = 0;
  if (flags.apps) {
    // With apps off, the record stays empty and in_call keeps its default of false.
    input.record = probe_foreground(probes, state);
    input.in_call = state.in_call;
  }

  // The probes above ran with no lock held, so the flags are checked again here before anything is
  // recorded.
  auto held = engine.lock();
  // A set_tracking or discard_observations between the two holds wins.
  if (!held->tracking) return;
  activity::engine_tick(*held, input);
}

void sample_foreground_loop(activity::SharedEngine engine, SamplerProbes probes) {
  SamplerState state = start_sampler(probes);
  // Each pass sleeps inside sampler_tick first, so even untracked passes wait a second before
  // checking again.
  for (;;) sampler_tick(*engine, probes, state);
}

}  // namespace tavelin::foreground
