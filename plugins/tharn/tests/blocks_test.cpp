#include <gtest/gtest.h>

#include "plugin_harness.h"
#include "state.h"

namespace tharn {
namespace {

using Screen = testing_support::Picture;

constexpr uint32_t Fill = 0xFF000000u;  // drawn pixels get a zero top byte

// A grid for blocks gw x gh whose samples come from `sample(row, column)` = {u, v, shade}.
template <typename Sample>
SampleGrid makeGrid(int32_t gw, int32_t gh, Sample sample) {
  SampleGrid grid;
  grid.resize(gw + 1, gh + 1);
  for (int32_t i = 0; i <= gh; ++i) {
    for (int32_t j = 0; j <= gw; ++j) {
      const auto [u, v, shade] = sample(i, j);
      grid.u[grid.index(i, j)] = u, grid.v[grid.index(i, j)] = v, grid.shade[grid.index(i, j)] = shade;
    }
  }
  return grid;
}

TEST(Blocks, CornersEightTexelsApartMapOneTexelToAPixelAndMarginsStayUndrawn) {
  // Texel (row r, column c) = r << 8 | c; samples 8 texels (x 32) apart, no shade.
  Picture texture(PictureTexels);
  for (uint32_t i = 0; i < PictureTexels; ++i) texture[i] = i;
  const int width = 35, height = 21;  // blocks 4 x 2: 32 x 16 pixels drawn
  const SampleGrid grid = makeGrid(4, 2, [](int32_t i, int32_t j) {
    return std::array<int32_t, 3>{j * 8 * 32, i * 8 * 32, 0};
  });
  Screen picture(width, height, 37, Fill);
  drawBlockRows({picture.pixels(), width, height, 37}, grid, texture, 0, 2);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t expected = x < 32 && y < 16 ? static_cast<uint32_t>(y << 8 | x) : Fill;
      ASSERT_EQ(picture.at(x, y), expected) << x << "," << y;
    }
  }
  EXPECT_TRUE(picture.outsideUntouched());
}

TEST(Blocks, TexelIsAddedAndTheShadeTakenOffPerByteWithoutCarrying) {
  struct Case {
    const char* what;
    uint32_t texel, old;
    int32_t shade;  // every sample, in 1/32
    uint32_t expected;
  };
  const Case cases[] = {
      {"add, saturate, darken", 0x00F01020, 0xAB204080, 40 * 32, 0x00D72878},
      {"darker than the sum", 0x00101010, 0x00000000, 200 * 32, 0x00000000},
      {"shade 255 blacks out", 0x00FFFFFF, 0x00FFFFFF, 255 * 32, 0x00000000},
  };
  for (const Case& c : cases) {
    Picture texture(PictureTexels, c.texel);
    const SampleGrid grid = makeGrid(1, 1, [&](int32_t, int32_t) { return std::array<int32_t, 3>{0, 0, c.shade}; });
    Screen picture(8, 8, 8, c.old);
    drawBlockRows({picture.pixels(), 8, 8, 8}, grid, texture, 0, 1);
    for (uint32_t pixel : picture.visible()) ASSERT_EQ(pixel, c.expected) << c.what;
  }

  // One corner 1/32 of shade, the others 0: stepping toward the right corner rounds the shade
  // below 0, which must not add to a full byte.
  Picture white(PictureTexels, 0x00FFFFFF);
  const SampleGrid grid = makeGrid(1, 1, [](int32_t i, int32_t j) {
    return std::array<int32_t, 3>{0, 0, i == 1 && j == 0 ? 1 : 0};
  });
  Screen picture(8, 8, 8, 0);
  drawBlockRows({picture.pixels(), 8, 8, 8}, grid, white, 0, 1);
  for (uint32_t pixel : picture.visible()) ASSERT_EQ(pixel, 0x00FFFFFFu);
}

}  // namespace
}  // namespace tharn
