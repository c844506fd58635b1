// Peak memory of one capture of two 1920 x 1080 monitors: the growth of the
// process's largest resident set over one shot_task, against the goal of
// 4 bytes x canvas pixels x 3.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "capture/capture_screenshot.h"
#include "picture.h"
#include "platform/registry.h"
#include "platform/screen_capture.h"

namespace {

long resident_kb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      return value;
    }
    std::getline(status, key);
  }
  return 0;
}

long peak_kb() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Makes each monitor's pixels only when read, from a small tile, so that
// what the capture holds is all that grows.
class TiledScreen final : public tavelin::platform::ScreenSource {
 public:
  TiledScreen() : tile_(tavelin::bench::screen_like(1920, 8, true)) {}
  tavelin::platform::MonitorList enumerate_monitors() override {
    return std::vector<tavelin::platform::MonitorHandle>{0, 1};
  }
  tavelin::platform::DisplayModeResult display_mode(tavelin::platform::MonitorHandle monitor) override {
    return tavelin::platform::DisplayMode{static_cast<std::int32_t>(monitor) * 1920, 0, 1920, 1080};
  }
  tavelin::platform::PixelResult read_pixels(const tavelin::platform::DisplayMode& mode) override {
    std::vector<std::uint8_t> pixels(std::size_t{mode.width} * mode.height * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = tile_[i % tile_.size()];
    return pixels;
  }

 private:
  std::vector<std::uint8_t> tile_;
};

}  // namespace

int main() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tavelin-peak.XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  TiledScreen screen;
  tavelin::platform::Registry& registry = tavelin::platform::system_registry();
  const long before = resident_kb();
  auto file = tavelin::capture::shot_task(pattern, "1-1", {screen, registry});
  const long peak = peak_kb();
  std::filesystem::remove_all(pattern);
  if (!file) {
    std::fprintf(stderr, "capture failed: %s\n", file.error().c_str());
    return 1;
  }
  const double canvas_pixels = 3840.0 * 1080.0;
  const double grown = static_cast<double>(peak - before) * 1024;
  std::printf("peak growth %.1f MiB = %.2f bytes per canvas pixel (goal below 12), file %llu bytes\n",
              grown / (1024 * 1024), grown / canvas_pixels, static_cast<unsigned long long>(file->size));
  return 0;
}
