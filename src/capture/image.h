#pragma once
// Pictures as the capture handles them: RGBA rows from the top.

#include <cstdint>
#include <vector>

namespace tavelin::capture {

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width x height x 4 bytes: red, green, blue, alpha
};

// One captured monitor at the position of its display mode.
struct MonitorShot {
  std::int32_t x = 0;
  std::int32_t y = 0;
  RgbaImage image;
};

}  // namespace tavelin::capture
