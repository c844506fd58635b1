#pragma once
// Scaling the canvas down to the largest width a screenshot may have.

#include <cstdint>

#include "capture/image.h"

namespace tavelin::capture {

inline constexpr std::uint32_t kMaxShotWidth = 1920;

// (height x 1920 + width / 2) / width, rounded to nearest (halves up), at least 1.
std::uint32_t scaled_height(std::uint32_t width, std::uint32_t height);

// A separable triangle-filter resize: vertically into single-precision
// values, then horizontally, each channel (alpha too) clamped to 0..255 and
// rounded half away from zero.
RgbaImage resize_triangle(const RgbaImage& source, std::uint32_t width, std::uint32_t height);

// The canvas itself when it is at most 1920 wide, else the canvas resized to
// 1920 x scaled_height.
RgbaImage scale_to_max_width(RgbaImage canvas);

}  // namespace tavelin::capture
