#include "capture/canvas.h"

#include <gtest/gtest.h>

#include <array>

namespace tavelin::capture {
namespace {

using Pixel = std::array<int, 4>;

Pixel at(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = image.pixels.data() + (std::size_t{y} * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

MonitorShot solid(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h, Pixel rgba) {
  MonitorShot shot{x, y, RgbaImage{w, h, {}}};
  for (std::uint32_t i = 0; i < w * h; ++i)
    for (int c : rgba) shot.image.pixels.push_back(static_cast<std::uint8_t>(c));
  return shot;
}

constexpr Pixel kBlack{0, 0, 0, 255};
constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kGreen{0, 255, 0, 255};
constexpr Pixel kBlue{0, 0, 255, 255};

TEST(DibConversion, SwapsBlueAndRedAndFixesAlphaOnlyOnOldSystems) {
  const std::vector<std::uint8_t> dib{1, 2, 3, 0, 10, 20, 30, 128, 7, 8, 9, 255};
  std::vector<std::uint8_t> modern = dib;
  dib_to_rgba_in_place(modern, /*older_than_9200=*/false);
  EXPECT_EQ(modern, (std::vector<std::uint8_t>{3, 2, 1, 0, 30, 20, 10, 128, 9, 8, 7, 255}));
  std::vector<std::uint8_t> old = dib;
  dib_to_rgba_in_place(old, /*older_than_9200=*/true);
  EXPECT_EQ(old, (std::vector<std::uint8_t>{3, 2, 1, 255, 30, 20, 10, 128, 9, 8, 7, 255}));
}

TEST(DibConversion, LeavesATrailingPartialPixelAlone) {
  std::vector<std::uint8_t> dib{1, 2, 3, 4, 5, 6};
  dib_to_rgba_in_place(dib, true);
  EXPECT_EQ(dib, (std::vector<std::uint8_t>{3, 2, 1, 4, 5, 6}));
}

// Expected values follow the rule in single precision, truncated: note
// 128/255 over opaque black gives alpha 254, not 255.
TEST(BlendOver, FollowsTheOverRuleInSinglePrecision) {
  struct Case {
    Pixel source, canvas, expected;
  };
  const Case cases[] = {
      {{200, 100, 50, 0}, {40, 80, 120, 255}, {40, 80, 120, 255}},
      {{200, 100, 50, 255}, {40, 80, 120, 7}, {200, 100, 50, 255}},
      {{255, 0, 0, 128}, {0, 0, 0, 255}, {128, 0, 0, 254}},
      {{255, 0, 0, 128}, {40, 80, 120, 255}, {147, 39, 59, 254}},
      {{255, 0, 0, 128}, {0, 0, 255, 100}, {183, 0, 71, 177}},
      {{200, 100, 50, 1}, {40, 80, 120, 255}, {40, 80, 119, 255}},
      {{200, 100, 50, 1}, {0, 0, 255, 100}, {1, 0, 252, 100}},
      {{10, 20, 30, 254}, {0, 0, 0, 255}, {9, 19, 29, 255}},
      {{10, 20, 30, 254}, {0, 0, 0, 254}, {9, 19, 29, 254}},
      {{255, 255, 255, 127}, {0, 0, 255, 100}, {182, 182, 255, 177}},
      // Both transparent: the result alpha is 0 and the canvas stays.
      {{90, 90, 90, 0}, {1, 2, 3, 0}, {1, 2, 3, 0}},
  };
  for (const Case& c : cases) {
    std::uint8_t s[4], d[4];
    for (int i = 0; i < 4; ++i) {
      s[i] = static_cast<std::uint8_t>(c.source[i]);
      d[i] = static_cast<std::uint8_t>(c.canvas[i]);
    }
    blend_over(s, d);
    EXPECT_EQ((Pixel{d[0], d[1], d[2], d[3]}), c.expected)
        << "source " << c.source[0] << "," << c.source[1] << "," << c.source[2] << "," << c.source[3];
  }
}

TEST(ComposeCanvas, OneMonitorIsTheCanvas) {
  RgbaImage canvas = compose_canvas({solid(0, 0, 3, 2, kGreen)});
  EXPECT_EQ(canvas.width, 3u);
  EXPECT_EQ(canvas.height, 2u);
  for (std::uint32_t y = 0; y < 2; ++y)
    for (std::uint32_t x = 0; x < 3; ++x) EXPECT_EQ(at(canvas, x, y), kGreen);
}

TEST(ComposeCanvas, DifferentHeightsLeaveOpaqueBlackBelowTheShorter) {
  RgbaImage canvas = compose_canvas({solid(0, 0, 2, 2, kRed), solid(2, 0, 1, 3, kGreen)});
  ASSERT_EQ(canvas.width, 3u);
  ASSERT_EQ(canvas.height, 3u);
  const Pixel expected[3][3] = {{kRed, kRed, kGreen}, {kRed, kRed, kGreen}, {kBlack, kBlack, kGreen}};
  for (std::uint32_t y = 0; y < 3; ++y)
    for (std::uint32_t x = 0; x < 3; ++x) EXPECT_EQ(at(canvas, x, y), expected[y][x]) << x << "," << y;
}

TEST(ComposeCanvas, NegativePositionsShiftToTheCanvasOrigin) {
  // A monitor left of and above the main one lands at column 0, row 0.
  RgbaImage canvas = compose_canvas({solid(0, 0, 1, 1, kBlue), solid(-2, -1, 2, 1, kRed)});
  ASSERT_EQ(canvas.width, 3u);
  ASSERT_EQ(canvas.height, 2u);
  const Pixel expected[2][3] = {{kRed, kRed, kBlack}, {kBlack, kBlack, kBlue}};
  for (std::uint32_t y = 0; y < 2; ++y)
    for (std::uint32_t x = 0; x < 3; ++x) EXPECT_EQ(at(canvas, x, y), expected[y][x]) << x << "," << y;
}

TEST(ComposeCanvas, ALaterMonitorCoversAnEarlierOne) {
  RgbaImage canvas = compose_canvas({solid(0, 0, 2, 1, kRed), solid(1, 0, 2, 1, kGreen)});
  ASSERT_EQ(canvas.width, 3u);
  EXPECT_EQ(at(canvas, 0, 0), kRed);
  EXPECT_EQ(at(canvas, 1, 0), kGreen);
  EXPECT_EQ(at(canvas, 2, 0), kGreen);
  RgbaImage reversed = compose_canvas({solid(1, 0, 2, 1, kGreen), solid(0, 0, 2, 1, kRed)});
  EXPECT_EQ(at(reversed, 1, 0), kRed);
}

TEST(ComposeCanvas, TransparentPixelsLeaveTheCanvasAndHalfAlphaBlends) {
  RgbaImage canvas =
      compose_canvas({solid(0, 0, 1, 1, kBlue), solid(0, 0, 1, 1, {9, 9, 9, 0}), solid(1, 0, 1, 1, {255, 0, 0, 128})});
  EXPECT_EQ(at(canvas, 0, 0), kBlue);
  EXPECT_EQ(at(canvas, 1, 0), (Pixel{128, 0, 0, 254}));
}

TEST(ComposeCanvas, EmptyMonitorsGiveAOnePixelCanvasAndReleaseShots) {
  RgbaImage canvas = compose_canvas({solid(5, 5, 0, 0, kRed)});
  EXPECT_EQ(canvas.width, 1u);
  EXPECT_EQ(canvas.height, 1u);
  EXPECT_EQ(at(canvas, 0, 0), kBlack);
}

TEST(ComposeCanvas, TwoFullHdMonitorsSideBySide) {
  RgbaImage canvas = compose_canvas({solid(-1920, 0, 1920, 1080, kRed), solid(0, 0, 1920, 1080, kGreen)});
  EXPECT_EQ(canvas.width, 3840u);
  EXPECT_EQ(canvas.height, 1080u);
  EXPECT_EQ(at(canvas, 0, 0), kRed);
  EXPECT_EQ(at(canvas, 1919, 1079), kRed);
  EXPECT_EQ(at(canvas, 1920, 0), kGreen);
}

}  // namespace
}  // namespace tavelin::capture
