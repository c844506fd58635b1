#pragma once
// From the monitors' pixels to one picture of the whole virtual desktop.

#include <cstdint>
#include <vector>

#include "capture/image.h"

namespace tavelin::capture {

// Windows before build 9200 leave the alpha of screen pixels at 0.
inline constexpr std::uint32_t kAlphaKeptFromBuild = 9200;

// Turns a DIB's blue-green-red-alpha bytes into red-green-blue-alpha in place;
// on an older system an alpha of 0 becomes 255.
void dib_to_rgba_in_place(std::vector<std::uint8_t>& pixels, bool older_than_9200);

// One "over" step of a source pixel onto a canvas pixel, in single precision.
void blend_over(const std::uint8_t* source, std::uint8_t* canvas);

// The bounding box of all shots, opaque black, with the shots laid on it in
// order (a later one covers an earlier one). Each shot's pixels are released
// once laid, so that the monitors and the canvas are not all held at once.
// The shots must not be empty.
RgbaImage compose_canvas(std::vector<MonitorShot>&& shots);

}  // namespace tavelin::capture
