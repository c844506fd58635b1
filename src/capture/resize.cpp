#include "capture/resize.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavelin::capture {

std::uint32_t scaled_height(std::uint32_t width, std::uint32_t height) {
  const std::uint64_t scaled =
      (std::uint64_t{height} * kMaxShotWidth + std::uint64_t{width} / 2) / std::max<std::uint64_t>(width, 1);
  return static_cast<std::uint32_t>(std::max<std::uint64_t>(scaled, 1));
}

namespace {

// The source span and normalised weights of one output index.
struct Taps {
  std::uint32_t first = 0;
  std::vector<float> weights;
};

float triangle(float x) {
  const float distance = std::fabs(x);
  return distance < 1.0f ? 1.0f - distance : 0.0f;
}

std::vector<Taps> filter_taps(std::uint32_t source_length, std::uint32_t target_length) {
  const float ratio = static_cast<float>(source_length) / static_cast<float>(target_length);
  const float support = ratio < 1.0f ? 1.0f : ratio;
  std::vector<Taps> all(target_length);
  for (std::uint32_t out = 0; out < target_length; ++out) {
    const float centre = (static_cast<float>(out) + 0.5f) * ratio;
    const std::int64_t first = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(centre - support)), 0,
                                                         std::int64_t{source_length} - 1);
    const std::int64_t end = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::ceil(centre + support)),
                                                      first + 1, std::int64_t{source_length});
    // Measured from the left edge of the centre pixel, where the kernel is 0.
    const float origin = centre - 0.5f;
    Taps& taps = all[out];
    taps.first = static_cast<std::uint32_t>(first);
    float sum = 0.0f;
    for (std::int64_t i = first; i < end; ++i) {
      const float weight = triangle((static_cast<float>(i) - origin) / support);
      taps.weights.push_back(weight);
      sum += weight;
    }
    for (float& weight : taps.weights) weight /= sum;
  }
  return all;
}

// Clamped to 0..255, then rounded half away from zero. For a non-negative
// value the fraction v - trunc(v) is exact, so this equals std::round
// without its library call on every channel.
std::uint8_t round_channel(float value) {
  const float clamped = std::clamp(value, 0.0f, 255.0f);
  const int whole = static_cast<int>(clamped);
  return static_cast<std::uint8_t>(whole + (clamped - static_cast<float>(whole) >= 0.5f ? 1 : 0));
}

}  // namespace

RgbaImage resize_triangle(const RgbaImage& source, std::uint32_t width, std::uint32_t height) {
  const std::vector<Taps> rows = filter_taps(source.height, height);
  const std::vector<Taps> columns = filter_taps(source.width, width);
  RgbaImage out;
  out.width = width;
  out.height = height;
  out.pixels.resize(std::size_t{width} * height * 4);

  // Each output row needs only its own row of the vertical pass, so one row
  // of intermediate values is kept instead of the whole vertical result. The
  // sums run in the same order either way.
  const std::size_t source_stride = std::size_t{source.width} * 4;
  std::vector<float> line(source_stride);
  for (std::uint32_t y = 0; y < height; ++y) {
    const Taps& vertical = rows[y];
    std::fill(line.begin(), line.end(), 0.0f);
    for (std::size_t k = 0; k < vertical.weights.size(); ++k) {
      const float weight = vertical.weights[k];
      const std::uint8_t* src = source.pixels.data() + (vertical.first + k) * source_stride;
      float* acc = line.data();
      for (std::size_t i = 0; i < source_stride; ++i) acc[i] += static_cast<float>(src[i]) * weight;
    }
    std::uint8_t* dst = out.pixels.data() + std::size_t{y} * width * 4;
    for (std::uint32_t x = 0; x < width; ++x, dst += 4) {
      const Taps& horizontal = columns[x];
      const float* px = line.data() + std::size_t{horizontal.first} * 4;
      float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
      for (float weight : horizontal.weights) {
        r += px[0] * weight;
        g += px[1] * weight;
        b += px[2] * weight;
        a += px[3] * weight;
        px += 4;
      }
      dst[0] = round_channel(r);
      dst[1] = round_channel(g);
      dst[2] = round_channel(b);
      dst[3] = round_channel(a);
    }
  }
  return out;
}

RgbaImage scale_to_max_width(RgbaImage canvas) {
  if (canvas.width <= kMaxShotWidth) return canvas;
  return resize_triangle(canvas, kMaxShotWidth, scaled_height(canvas.width, canvas.height));
}

}  // namespace tavelin::capture
