#include "capture/resize.h"

#include <gtest/gtest.h>

namespace tavelin::capture {
namespace {

// One grey level per pixel in every channel, so each expected value can be
// worked out by hand from the filter's weights.
RgbaImage grey(std::uint32_t width, std::vector<int> levels) {
  RgbaImage image{width, static_cast<std::uint32_t>(levels.size() / width), {}};
  for (int level : levels)
    for (int c = 0; c < 4; ++c) image.pixels.push_back(static_cast<std::uint8_t>(level));
  return image;
}

std::vector<int> levels(const RgbaImage& image) {
  std::vector<int> out;
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    for (int c = 1; c < 4; ++c) EXPECT_EQ(image.pixels[i + c], image.pixels[i]) << "channels differ";
    out.push_back(image.pixels[i]);
  }
  return out;
}

TEST(ScaledHeight, RoundsToNearestWithHalvesUp) {
  EXPECT_EQ(scaled_height(2560, 1440), 1080u);
  EXPECT_EQ(scaled_height(3840, 1080), 540u);  // exactly 540
  EXPECT_EQ(scaled_height(3840, 1200), 600u);
  EXPECT_EQ(scaled_height(1921, 1080), 1079u);
  EXPECT_EQ(scaled_height(5760, 1080), 360u);
  EXPECT_EQ(scaled_height(4000, 1), 1u);   // 0.48 would round to 0; at least 1
  EXPECT_EQ(scaled_height(3000, 1), 1u);
  EXPECT_EQ(scaled_height(2048, 3), 3u);   // 2.8125
  EXPECT_EQ(scaled_height(2560, 4), 3u);   // exactly 3
  EXPECT_EQ(scaled_height(3840, 3), 2u);   // exactly 1.5: halves up
}

TEST(ResizeTriangle, HalvingWeighsThreeSourcePixelsPerOutput) {
  // Ratio 2: output 0 takes sources 0, 1, 2 with weights 3/7, 3/7, 1/7 and
  // output 1 sources 1, 2, 3 with 1/7, 3/7, 3/7; rows average in pairs.
  const RgbaImage source = grey(4, {0, 70, 140, 210,  //
                                    70, 140, 210, 255});
  const RgbaImage out = resize_triangle(source, 2, 1);
  ASSERT_EQ(out.width, 2u);
  ASSERT_EQ(out.height, 1u);
  // Vertical: 35, 105, 175, 232.5. Horizontal: 85 and 189.64.
  EXPECT_EQ(levels(out), (std::vector<int>{85, 190}));
}

TEST(ResizeTriangle, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(levels(resize_triangle(grey(2, {1, 1, 0, 0}), 1, 1)), std::vector<int>{1});  // 0.5
  EXPECT_EQ(levels(resize_triangle(grey(2, {3, 3, 2, 2}), 1, 1)), std::vector<int>{3});  // 2.5
  EXPECT_EQ(levels(resize_triangle(grey(2, {1, 0, 0, 0}), 1, 1)), std::vector<int>{0});  // 0.25
}

TEST(ResizeTriangle, KeepsFlatAreasFlatIncludingAlpha) {
  RgbaImage source{3000, 7, {}};
  for (std::uint32_t i = 0; i < 3000 * 7; ++i) source.pixels.insert(source.pixels.end(), {12, 200, 255, 77});
  const RgbaImage out = resize_triangle(source, 1920, 4);
  for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
    ASSERT_EQ(out.pixels[i], 12);
    ASSERT_EQ(out.pixels[i + 1], 200);
    ASSERT_EQ(out.pixels[i + 2], 255);
    ASSERT_EQ(out.pixels[i + 3], 77);
  }
}

TEST(ResizeTriangle, UpscalingAColumnInterpolates) {
  // Ratio 1/2 (support 1): centres at 0.25 and 0.75 of a two-pixel source.
  const RgbaImage out = resize_triangle(grey(1, {0, 100}), 1, 4);
  EXPECT_EQ(levels(out), (std::vector<int>{0, 25, 75, 100}));
}

TEST(ScaleToMaxWidth, ScalesOnlyAbove1920) {
  const RgbaImage wide = scale_to_max_width(RgbaImage{1921, 1080, std::vector<std::uint8_t>(1921 * 1080 * 4, 9)});
  EXPECT_EQ(wide.width, 1920u);
  EXPECT_EQ(wide.height, 1079u);
  const RgbaImage exact = scale_to_max_width(RgbaImage{1920, 3, std::vector<std::uint8_t>(1920 * 3 * 4, 9)});
  EXPECT_EQ(exact.width, 1920u);
  EXPECT_EQ(exact.height, 3u);
  const RgbaImage qhd = scale_to_max_width(RgbaImage{2560, 1440, std::vector<std::uint8_t>(2560 * 1440 * 4, 9)});
  EXPECT_EQ(qhd.width, 1920u);
  EXPECT_EQ(qhd.height, 1080u);
  const RgbaImage two = scale_to_max_width(RgbaImage{3840, 1080, std::vector<std::uint8_t>(3840 * 1080 * 4, 9)});
  EXPECT_EQ(two.width, 1920u);
  EXPECT_EQ(two.height, 540u);
}

}  // namespace
}  // namespace tavelin::capture
