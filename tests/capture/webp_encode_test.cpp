#include "capture/webp_encode.h"

#include <gtest/gtest.h>
#include <webp/decode.h>

namespace tavelin::capture {
namespace {

RgbaImage filled(std::uint32_t width, std::uint32_t height, std::uint8_t alpha) {
  RgbaImage image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i] = static_cast<std::uint8_t>(i / 4 % 251);
    image.pixels[i + 1] = 90;
    image.pixels[i + 2] = 200;
    image.pixels[i + 3] = alpha;
  }
  return image;
}

TEST(EncodeWebp, GivesALossyFileOfTheImageSize) {
  Result<std::vector<std::uint8_t>> encoded = encode_webp(filled(320, 200, 255));
  ASSERT_TRUE(encoded) << encoded.error();
  int width = 0, height = 0;
  ASSERT_TRUE(WebPGetInfo(encoded->data(), encoded->size(), &width, &height));
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 200);
  WebPBitstreamFeatures features;
  ASSERT_EQ(WebPGetFeatures(encoded->data(), encoded->size(), &features), VP8_STATUS_OK);
  EXPECT_EQ(features.format, 1);  // lossy
  EXPECT_FALSE(features.has_alpha);
}

TEST(EncodeWebp, KeepsTransparency) {
  Result<std::vector<std::uint8_t>> encoded = encode_webp(filled(16, 16, 0));
  ASSERT_TRUE(encoded) << encoded.error();
  WebPBitstreamFeatures features;
  ASSERT_EQ(WebPGetFeatures(encoded->data(), encoded->size(), &features), VP8_STATUS_OK);
  EXPECT_TRUE(features.has_alpha);
}

TEST(EncodeWebp, RefusesSidesAboveWebpsLimit) {
  // 16,383 pixels is the largest side WebP can hold.
  Result<std::vector<std::uint8_t>> at_limit = encode_webp(filled(1, 16383, 255));
  EXPECT_TRUE(at_limit) << at_limit.error();
  Result<std::vector<std::uint8_t>> over = encode_webp(filled(1, 16384, 255));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "webp encoding failed: VP8_ENC_ERROR_BAD_DIMENSION");
}

}  // namespace
}  // namespace tavelin::capture
