/*
 * Wires SamplerProbes to this machine: sleep and wall time come from std::chrono, idleness and the
 * desktop state from one InputIdle, and the window questions from one ForegroundWindows. Each
 * lambda captures its shared_ptr, so both objects stay alive as long as any copy of the probes
 * does.
 */
#include <chrono>
#include <thread>

#include "foreground/call_device.h"
#include "foreground/sampler.h"
#include "platform/foreground_window.h"
#include "platform/input_idle.h"

namespace tavelin::foreground {

SamplerProbes system_probes() {
  // Both are used only on the sampler thread, through the probes below.
  std::shared_ptr<platform::InputIdle> idle = platform::open_input_idle();
  // The unique_ptr results become shared_ptr so that several copied lambdas can hold the same
  // object.
  std::shared_ptr<platform::ForegroundWindows> windows = platform::open_foreground_windows();

  SamplerProbes probes;
  probes.sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
  probes.utc_now_ms = [] {
    using namespace std::chrono;
    // time_point_cast truncates, which for times after the epoch rounds down to whole
    // milliseconds.
    return time_point_cast<milliseconds>(system_clock::now()).time_since_epoch().count();
  };
  probes.last_input_tick = [idle] { return idle->last_input_tick(); };
  probes.tick_count = [idle] { return idle->tick_count(); };
  probes.input_desktop_open = [idle] { return idle->input_desktop_open(); };
  probes.foreground_window = [windows] { return windows->foreground_window(); };
  probes.window_process_id = [windows](platform::WindowHandle window) { return windows->window_process_id(window); };
  probes.process_image_path = [windows](std::uint32_t pid) { return windows->process_image_path(pid); };
  probes.window_title = [windows](platform::WindowHandle window) { return windows->window_title(window); };
  probes.executable_path = [] { return platform::current_executable_path(); };
  // On this desktop the factory may give a null automation, which start_sampler stores as it is.
  probes.create_automation = [] { return platform::create_ui_automation(); };
  probes.call_device_in_use = [] { return call_device_in_use(); };
  return probes;
}

}  // namespace tavelin::foreground
