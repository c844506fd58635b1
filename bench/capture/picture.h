#pragma once
// A screen-like picture for the capture benchmarks: flat panels, gradients,
// text-like strokes and a photo-like noisy patch, so that neither the resize
// nor the encoder sees only the easy case.

#include <cstdint>
#include <random>
#include <vector>

namespace tavelin::bench {

// width x height x 4 bytes; `blue_first` gives the screen's BGRA order.
inline std::vector<std::uint8_t> screen_like(std::uint32_t width, std::uint32_t height, bool blue_first = false,
                                             std::uint32_t seed = 7) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t r, g, b;
      const std::uint32_t panel = (x / 640 + y / 360) % 4;
      if (panel == 0) {  // a window of text: dark strokes on white
        const bool stroke = (y % 18 < 11) && ((x * 7 + y * 3) % 13 < 4) && (x / 90 + y / 18) % 5 != 0;
        r = g = b = stroke ? 30 : 250;
      } else if (panel == 1) {  // a gradient title bar and background
        r = static_cast<std::uint8_t>(x * 255 / width);
        g = static_cast<std::uint8_t>(y * 255 / height);
        b = 180;
      } else if (panel == 2) {  // a photo
        const std::uint32_t n = random();
        r = static_cast<std::uint8_t>(120 + (n & 63));
        g = static_cast<std::uint8_t>(90 + ((n >> 8) & 63));
        b = static_cast<std::uint8_t>(60 + ((n >> 16) & 63));
      } else {  // flat panel with a grid
        const bool line = x % 40 == 0 || y % 40 == 0;
        r = line ? 200 : 45;
        g = line ? 200 : 48;
        b = line ? 200 : 60;
      }
      std::uint8_t* p = pixels.data() + (std::size_t{y} * width + x) * 4;
      p[0] = blue_first ? b : r;
      p[1] = g;
      p[2] = blue_first ? r : b;
      p[3] = 255;
    }
  }
  return pixels;
}

}  // namespace tavelin::bench
