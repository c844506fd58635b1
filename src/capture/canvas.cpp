#include "capture/canvas.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace tavelin::capture {

void dib_to_rgba_in_place(std::vector<std::uint8_t>& pixels, bool older_than_9200) {
  const std::size_t whole = pixels.size() / 4 * 4;
  std::uint8_t* p = pixels.data();
  for (std::size_t i = 0; i < whole; i += 4) {
    std::swap(p[i], p[i + 2]);
    if (older_than_9200 && p[i + 3] == 0) p[i + 3] = 255;
  }
}

namespace {

// Multiplied by 255 and truncated toward zero, saturating like a float to
// byte conversion.
std::uint8_t to_byte(float unit) {
  const float scaled = unit * 255.0f;
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 255.0f) return 255;
  return static_cast<std::uint8_t>(scaled);
}

}  // namespace

void blend_over(const std::uint8_t* s, std::uint8_t* d) {
  if (s[3] == 0) return;
  if (s[3] == 255) {
    std::memcpy(d, s, 4);
    return;
  }
  const float as = static_cast<float>(s[3]) / 255.0f;
  const float ad = static_cast<float>(d[3]) / 255.0f;
  const float a = as + ad - as * ad;
  if (a == 0.0f) return;
  std::uint8_t out[4];
  for (int c = 0; c < 3; ++c) {
    const float cs = static_cast<float>(s[c]) / 255.0f;
    const float cd = static_cast<float>(d[c]) / 255.0f;
    out[c] = to_byte((cs * as + cd * ad * (1.0f - as)) / a);
  }
  out[3] = to_byte(a);
  std::memcpy(d, out, 4);
}

RgbaImage compose_canvas(std::vector<MonitorShot>&& shots) {
  if (shots.empty()) throw std::invalid_argument("compose_canvas needs at least one shot");
  std::int32_t min_x = std::numeric_limits<std::int32_t>::max();
  std::int32_t min_y = std::numeric_limits<std::int32_t>::max();
  for (const MonitorShot& shot : shots) {
    min_x = std::min(min_x, shot.x);
    min_y = std::min(min_y, shot.y);
  }
  // Positions lie within the 32-bit virtual desktop; 64 bits only keep the
  // sums from overflowing on the way.
  std::int64_t width = 1, height = 1;
  for (const MonitorShot& shot : shots) {
    width = std::max<std::int64_t>(width, std::int64_t{shot.x} - min_x + shot.image.width);
    height = std::max<std::int64_t>(height, std::int64_t{shot.y} - min_y + shot.image.height);
  }
  if (width > std::numeric_limits<std::int32_t>::max() || height > std::numeric_limits<std::int32_t>::max())
    throw std::length_error("the monitors span more than the virtual desktop can");

  RgbaImage canvas;
  canvas.width = static_cast<std::uint32_t>(width);
  canvas.height = static_cast<std::uint32_t>(height);
  canvas.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  static constexpr std::uint8_t kOpaqueBlack[4] = {0, 0, 0, 255};
  for (std::size_t i = 0; i < canvas.pixels.size(); i += 4) std::memcpy(&canvas.pixels[i], kOpaqueBlack, 4);

  const std::size_t canvas_stride = static_cast<std::size_t>(canvas.width) * 4;
  for (MonitorShot& shot : shots) {
    const std::uint32_t left = static_cast<std::uint32_t>(std::int64_t{shot.x} - min_x);
    const std::uint32_t top = static_cast<std::uint32_t>(std::int64_t{shot.y} - min_y);
    const std::uint32_t columns = std::min(shot.image.width, canvas.width - left);
    const std::uint32_t rows = std::min(shot.image.height, canvas.height - top);
    const std::size_t shot_stride = static_cast<std::size_t>(shot.image.width) * 4;
    for (std::uint32_t row = 0; row < rows; ++row) {
      const std::uint8_t* s = shot.image.pixels.data() + row * shot_stride;
      std::uint8_t* d = canvas.pixels.data() + (top + row) * canvas_stride + std::size_t{left} * 4;
      // Screens are mostly opaque: runs of alpha 255 are copied whole.
      std::uint32_t col = 0;
      while (col < columns) {
        std::uint32_t run = col;
        while (run < columns && s[std::size_t{run} * 4 + 3] == 255) ++run;
        if (run > col) {
          std::memcpy(d + std::size_t{col} * 4, s + std::size_t{col} * 4, std::size_t{run - col} * 4);
          col = run;
          continue;
        }
        blend_over(s + std::size_t{col} * 4, d + std::size_t{col} * 4);
        ++col;
      }
    }
    shot.image.pixels = {};
  }
  return canvas;
}

}  // namespace tavelin::capture
