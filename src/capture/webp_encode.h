#pragma once
// Lossy WebP encoding of a screenshot.

#include <cstdint>
#include <vector>

#include "capture/image.h"
#include "common/result.h"

namespace tavelin::capture {

inline constexpr float kWebpQuality = 70.0f;

// The default preset at quality 75, then lossless off, quality 70 and alpha
// compression on. Fails with a text naming libwebp's error (for instance a
// side above 16,383 pixels).
Result<std::vector<std::uint8_t>> encode_webp(const RgbaImage& image);

}  // namespace tavelin::capture
