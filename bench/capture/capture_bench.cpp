// On one 3840 x 1080 screen-like canvas: our resize against Pillow's bilinear
// resize, our WebP encode against cwebp -q 70 (same preset, quality and alpha
// settings), and the whole shot_task for two 1920 x 1080 monitors, with the
// monitors from memory and, when DISPLAY names a desktop, from X11.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "capture/capture_screenshot.h"
#include "capture/resize.h"
#include "capture/webp_encode.h"
#include "picture.h"
#include "platform/registry.h"
#include "platform/screen_capture.h"

namespace tavelin::capture {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kWidth = 3840, kHeight = 1080;

// Gives the root window of $DISPLAY this picture (24-bit TrueColor screens).
void paint_root_window(const RgbaImage& picture);

const RgbaImage& canvas() {
  static const RgbaImage image{kWidth, kHeight, bench::screen_like(kWidth, kHeight)};
  return image;
}

const RgbaImage& scaled() {
  static const RgbaImage image = scale_to_max_width(canvas());
  return image;
}

fs::path scratch() {
  static const fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "tavelin-bench.XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return fs::path(pattern);
  }();
  return dir;
}

void write_bytes(const fs::path& path, const std::string& head, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << head;
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string run_and_read(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

void BM_ResizeOurs(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(resize_triangle(canvas(), 1920, 540));
  state.SetLabel("3840x1080 -> 1920x540");
}
BENCHMARK(BM_ResizeOurs)->Unit(benchmark::kMillisecond);

void BM_ResizePillowBilinear(benchmark::State& state) {
  const fs::path raw = scratch() / "canvas.rgba";
  write_bytes(raw, "", canvas().pixels);
  const std::string command = fmt::format("/usr/bin/python3 {}/pillow_bench.py {} {} {} 1920 540 30",
                                          TAVELIN_BENCH_DIR, raw.string(), kWidth, kHeight);
  for (auto _ : state) {
    double mean = 0, best = 0;
    if (std::sscanf(run_and_read(command).c_str(), "%lf %lf", &mean, &best) != 2) {
      state.SkipWithError("python3-pil is needed");
      return;
    }
    state.SetIterationTime(mean);
    state.counters["best_ms"] = best * 1000;
  }
  state.SetLabel("Pillow, mean of 30 in one process");
}
BENCHMARK(BM_ResizePillowBilinear)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_EncodeOurs(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    Result<std::vector<std::uint8_t>> encoded = encode_webp(scaled());
    bytes = encoded ? encoded->size() : 0;
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["file_kb"] = static_cast<double>(bytes) / 1024;
  state.SetLabel("1920x540, quality 70");
}
BENCHMARK(BM_EncodeOurs)->Unit(benchmark::kMillisecond);

void BM_EncodeCwebp(benchmark::State& state) {
  // PAM keeps the alpha channel, so cwebp imports the same RGBA picture.
  const fs::path pam = scratch() / "scaled.pam";
  write_bytes(pam,
              fmt::format("P7\nWIDTH {}\nHEIGHT {}\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
                          scaled().width, scaled().height),
              scaled().pixels);
  const std::string command =
      fmt::format("cwebp -q 70 -v {} -o {} 2>&1", pam.string(), (scratch() / "cwebp.webp").string());
  // cwebp imports a lossy picture straight into YUV while reading, so its
  // encode time leaves out the RGB to YUV conversion that WebPEncode does
  // for an ARGB picture; its read time (file and conversion) is shown apart.
  for (auto _ : state) {
    double encode = 0, read = 0;
    const int repeats = 10;
    for (int i = 0; i < repeats; ++i) {
      const std::string output = run_and_read(command);
      const std::size_t encode_at = output.find("Time to encode picture:");
      const std::size_t read_at = output.find("Time to read input:");
      if (encode_at == std::string::npos || read_at == std::string::npos) {
        state.SkipWithError("cwebp (package webp) is needed");
        return;
      }
      encode += std::atof(output.c_str() + encode_at + 23);
      read += std::atof(output.c_str() + read_at + 19);
    }
    state.SetIterationTime(encode / repeats);
    state.counters["read_ms"] = read / repeats * 1000;
  }
  state.counters["file_kb"] = static_cast<double>(fs::file_size(scratch() / "cwebp.webp")) / 1024;
  state.SetLabel("cwebp's encode time, mean of 10");
}
BENCHMARK(BM_EncodeCwebp)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Two 1920 x 1080 monitors side by side whose pixels are made afresh on
// every read, as a screen copy would allocate them.
class MemoryScreen final : public platform::ScreenSource {
 public:
  MemoryScreen() : frame_(bench::screen_like(1920, 1080, true)) {}
  platform::MonitorList enumerate_monitors() override { return std::vector<platform::MonitorHandle>{0, 1}; }
  platform::DisplayModeResult display_mode(platform::MonitorHandle monitor) override {
    return platform::DisplayMode{static_cast<std::int32_t>(monitor) * 1920, 0, 1920, 1080};
  }
  platform::PixelResult read_pixels(const platform::DisplayMode&) override { return frame_; }

 private:
  std::vector<std::uint8_t> frame_;
};

void shot_task_loop(benchmark::State& state, platform::ScreenSource& screen) {
  platform::Registry& registry = platform::system_registry();
  const fs::path shots = scratch() / "shots";
  std::uint64_t size = 0;
  for (auto _ : state) {
    Result<ShotFile> file = shot_task(shots, "1700000000123-4242", {screen, registry});
    if (!file) {
      state.SkipWithError(file.error().c_str());
      return;
    }
    size = file->size;
  }
  state.counters["file_kb"] = static_cast<double>(size) / 1024;
}

void BM_ShotTaskFromMemory(benchmark::State& state) {
  MemoryScreen screen;
  shot_task_loop(state, screen);
}
BENCHMARK(BM_ShotTaskFromMemory)->Unit(benchmark::kMillisecond);

void BM_ShotTaskFromX11(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no DISPLAY");
    return;
  }
  // On a scratch desktop, the root window can be given the benchmark's
  // picture first, so that the encoder sees a screen-like image.
  if (std::getenv("TAVELIN_BENCH_PAINT_ROOT")) paint_root_window(canvas());
  std::unique_ptr<platform::ScreenSource> screen = platform::open_screen_source();
  shot_task_loop(state, *screen);
  state.SetLabel("the monitors of $DISPLAY");
}
BENCHMARK(BM_ShotTaskFromX11)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavelin::capture

BENCHMARK_MAIN();

// Last, since Xlib's macros (None, Status, Bool) collide with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tavelin::capture {
namespace {

void paint_root_window(const RgbaImage& picture) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return;
  Window root = DefaultRootWindow(display);
  Visual* visual = DefaultVisual(display, DefaultScreen(display));
  const int depth = DefaultDepth(display, DefaultScreen(display));
  const unsigned width = std::min<unsigned>(picture.width, DisplayWidth(display, DefaultScreen(display)));
  const unsigned height = std::min<unsigned>(picture.height, DisplayHeight(display, DefaultScreen(display)));
  std::vector<char> bgrx(std::size_t{width} * height * 4);
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x) {
      const std::uint8_t* s = picture.pixels.data() + (std::size_t{y} * picture.width + x) * 4;
      char* d = bgrx.data() + (std::size_t{y} * width + x) * 4;
      d[0] = static_cast<char>(s[2]);
      d[1] = static_cast<char>(s[1]);
      d[2] = static_cast<char>(s[0]);
      d[3] = 0;
    }
  XImage* put = XCreateImage(display, visual, depth, ZPixmap, 0, bgrx.data(), width, height, 32, 0);
  if (put) {
    GC gc = XCreateGC(display, root, 0, nullptr);
    XPutImage(display, root, gc, put, 0, 0, 0, 0, width, height);
    XFreeGC(display, gc);
    put->data = nullptr;  // owned by the vector
    XDestroyImage(put);
  }
  XSync(display, False);
  XCloseDisplay(display);
}

}  // namespace
}  // namespace tavelin::capture
