// The resize against an independent implementation of the same triangle
// filter: Pillow's bilinear resize, which rounds between its two passes and
// so may differ by one level.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include <fmt/format.h>

#include "capture/resize.h"
#include "support/temp_dir.h"

namespace tavelin::capture {
namespace {

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Noise over smooth gradients and hard edges: every kind of neighbourhood.
RgbaImage test_picture(std::uint32_t width, std::uint32_t height) {
  std::mt19937 random(20240611);
  RgbaImage image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = image.pixels.data() + (std::size_t{y} * width + x) * 4;
      const bool noisy = (x / 97 + y / 53) % 3 == 0;
      p[0] = noisy ? static_cast<std::uint8_t>(random()) : static_cast<std::uint8_t>(x * 255 / width);
      p[1] = noisy ? static_cast<std::uint8_t>(random()) : static_cast<std::uint8_t>(y * 255 / height);
      p[2] = ((x / 8 + y / 8) % 2) ? 255 : 0;
      p[3] = 255;
    }
  }
  return image;
}

struct Size {
  std::uint32_t width, height;
};

class ResizeAgainstPillow : public ::testing::TestWithParam<Size> {};

TEST_P(ResizeAgainstPillow, WithinOneLevelPerChannel) {
  const Size size = GetParam();
  const RgbaImage source = test_picture(size.width, size.height);
  const RgbaImage ours = scale_to_max_width(source);
  ASSERT_EQ(ours.width, 1920u);

  testing::TempDir dir;
  write_bytes(dir.path() / "in.rgba", source.pixels);
  const std::string command =
      fmt::format("/usr/bin/python3 {} {} {} {} {} {} {}", TAVELIN_PILLOW_RESIZE, (dir.path() / "in.rgba").string(),
                  size.width, size.height, (dir.path() / "out.rgba").string(), ours.width, ours.height);
  ASSERT_EQ(std::system(command.c_str()), 0) << command << " (python3-pil is needed)";
  const std::vector<std::uint8_t> theirs = read_bytes(dir.path() / "out.rgba");
  ASSERT_EQ(theirs.size(), ours.pixels.size());

  int worst = 0;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < theirs.size(); ++i) {
    if (i % 4 == 3) continue;  // RGBX: Pillow does not carry the fourth channel
    const int difference = std::abs(int{theirs[i]} - int{ours.pixels[i]});
    worst = std::max(worst, difference);
    differing += difference != 0;
  }
  EXPECT_LE(worst, 1) << differing << " channel values differ";
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResizeAgainstPillow,
                         ::testing::Values(Size{3840, 1080}, Size{2560, 1440}, Size{1921, 1080}, Size{5000, 1203},
                                           Size{2001, 97}));

}  // namespace
}  // namespace tavelin::capture
