#include "capture/monitor_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "capture/build_number.h"
#include "capture/canvas.h"
#include "capture/capture_error.h"
#include "capture/resize.h"
#include "capture/webp_encode.h"
#include "common/os_error.h"

namespace tavelin::capture {
namespace {

Failure windows_failure(const platform::WindowsError& error) {
  return fail(fmt_capture_error(capture_error_windows(hresult_from_last_error(error.last_error))));
}

}  // namespace

Result<std::vector<MonitorShot>> capture_monitors(CaptureSources sources) {
  platform::MonitorList listed = sources.screen.enumerate_monitors();
  if (const auto* error = std::get_if<platform::WindowsError>(&listed)) return windows_failure(*error);
  const std::vector<platform::MonitorHandle> monitors = std::get<0>(std::move(listed));

  std::vector<MonitorShot> shots;
  shots.reserve(monitors.size());
  for (platform::MonitorHandle monitor : monitors) {
    platform::DisplayModeResult moded = sources.screen.display_mode(monitor);
    if (const auto* error = std::get_if<platform::WindowsError>(&moded)) return windows_failure(*error);
    const platform::DisplayMode mode = std::get<platform::DisplayMode>(moded);

    platform::PixelResult read = sources.screen.read_pixels(mode);
    if (const auto* error = std::get_if<platform::WindowsError>(&read)) return windows_failure(*error);
    if (std::holds_alternative<platform::PixelsUnreadable>(read)) return fail("Get RGBA data failed");
    std::vector<std::uint8_t> pixels = std::get<0>(std::move(read));
    if (pixels.size() != std::size_t{mode.width} * mode.height * 4) return fail("Get RGBA data failed");

    dib_to_rgba_in_place(pixels, older_than_build_9200(sources.registry));
    shots.push_back(MonitorShot{mode.x, mode.y, RgbaImage{mode.width, mode.height, std::move(pixels)}});
  }
  if (shots.empty()) return fail("no_monitor");
  return shots;
}

Status write_shot_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // Screenshots are the worker's private data: readable by the worker only.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return fail(last_os_error_text());
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::string text = last_os_error_text();
      ::close(fd);
      return fail(text);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return fail(last_os_error_text());
  return {};
}

Result<ShotFile> capture_all_monitors(const std::filesystem::path& shots_folder, const std::string& stem,
                                      CaptureSources sources) {
  Result<std::vector<MonitorShot>> shots = capture_monitors(sources);
  if (!shots) return shots.failure();
  RgbaImage picture = scale_to_max_width(compose_canvas(std::move(shots).value()));

  std::error_code error;
  std::filesystem::create_directories(shots_folder, error);
  if (error) return fail(os_error_text(error));
  ShotFile file{shots_folder / (stem + ".webp"), 0};

  Result<std::vector<std::uint8_t>> encoded = encode_webp(picture);
  if (!encoded) return encoded.failure();
  picture.pixels = {};
  if (Status written = write_shot_file(file.path, *encoded); !written) return written.failure();
  file.size = encoded->size();
  return file;
}

}  // namespace tavelin::capture
