#include <gtest/gtest.h>

#include <utility>

#include "plugin_harness.h"
#include "state.h"

namespace dunmarra {
namespace {

using testing_support::Picture;

Grid<int32_t> heights(int32_t width, int32_t height) {
  Grid<int32_t> g;
  g.reset(width, height);
  return g;
}

// A wave step followed by the swap of a frame.
void step(Grid<int32_t>& a, Grid<int32_t>& b, int threads = 1) {
  waveStep(a, b, threads);
  std::swap(a, b);
}

TEST(DunmarraWater, OneDropSpreadsAsARingByHand) {
  Grid<int32_t> a = heights(9, 9), b = heights(9, 9);
  a.at(4, 4) = -1000;  // a drop goes into the older buffer
  step(a, b);
  // t = 0 - (-1000) = 1000, less an eighth.
  EXPECT_EQ(b.at(4, 4), 875);
  EXPECT_EQ(b.at(5, 4), 0);
  step(a, b);
  EXPECT_EQ(b.at(4, 4), 0);
  // (875 >> 1) = 437, less 437 >> 3 = 54.
  for (const auto& [x, y] : {std::pair{3, 4}, std::pair{5, 4}, std::pair{4, 3}, std::pair{4, 5}}) EXPECT_EQ(b.at(x, y), 383);
  step(a, b);
  // Centre: (4 x 383 >> 1) - 875 = -109; -109 >> 3 is -14 (the shift rounds down): -95.
  EXPECT_EQ(b.at(4, 4), -95);
  EXPECT_EQ(b.at(5, 5), 336);  // 383 - 47
  EXPECT_EQ(b.at(6, 4), 168);  // (383 >> 1) = 191 - 23
  EXPECT_EQ(b.at(5, 4), 0);
}

TEST(DunmarraWater, ARingStaysSymmetricAndTheBorderIsNeverWritten) {
  const int size = 41, centre = 20;
  Grid<int32_t> a = heights(size, size), b = heights(size, size);
  a.at(centre, centre) = -30000;
  for (int frame = 0; frame < 30; ++frame) step(a, b);
  int moving = 0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int32_t h = b.at(x, y);
      ASSERT_EQ(h, b.at(size - 1 - x, y)) << x << "," << y;
      ASSERT_EQ(h, b.at(x, size - 1 - y)) << x << "," << y;
      ASSERT_EQ(h, b.at(y, x)) << x << "," << y;
      moving += h != 0;
      if (x == 0 || y == 0 || x == size - 1 || y == size - 1) {
        ASSERT_EQ(h, 0) << x << "," << y;
      }
    }
  }
  EXPECT_GT(moving, 500) << "after 30 steps the ring covers most of the pool";
}

// Loud drops can drive the heights without bound: they stop at the limit, never wrapping round
// to the other sign.
TEST(DunmarraWater, HeightsStopAtTheirLimit) {
  constexpr int32_t Top = HeightLimit, Bottom = -HeightLimit;
  struct Case {
    const char* what;
    int32_t neighbours, older, expected;
  };
  const Case cases[] = {
      // t = (4 x 2^26 >> 1) + 2^27 = 2^28; less an eighth: 7 x 2^25, inside.
      {"high neighbours over a deep older cell", 1 << 26, -(1 << 27), 7 << 25},
      // t = (4 x 2^27 >> 1) + 2^27 = 3 x 2^27; less an eighth still above the limit.
      {"higher neighbours", 1 << 27, -(1 << 27), Top},
      {"deeper neighbours under a high older cell", -(1 << 27), 1 << 27, Bottom},
      {"at the top already", Top, Bottom, Top},
      {"at the bottom already", Bottom, Top, Bottom},
      // t = (4 x 1000 >> 1) - 100 = 1900, less 237.
      {"ordinary heights", 1000, 100, 1663},
  };
  for (const Case& c : cases) {
    Grid<int32_t> a = heights(3, 3), b = heights(3, 3);
    std::fill(b.cells.begin(), b.cells.end(), c.neighbours);
    a.at(1, 1) = c.older;
    waveStep(a, b);
    EXPECT_EQ(a.at(1, 1), c.expected) << c.what;
  }
}

// A floor whose colour index is 10 x column + row, so a sample's position shows in the picture,
// and colours that carry the index in their blue byte.
// Every interior cell, however many the vector code takes at once, against the step written
// out in 64 bits: wide rows of random heights up to both limits.
TEST(DunmarraWater, EveryCellStepsAsWrittenOut) {
  for (const auto& [W, H] : {std::pair{3, 4}, std::pair{12, 3}, std::pair{67, 41}, std::pair{1000, 5}}) {
    Grid<int32_t> a = heights(W, H), b = heights(W, H);
    uint32_t seed = static_cast<uint32_t>(W * 31 + H);
    for (Grid<int32_t>* g : {&a, &b})
      for (int32_t& cell : g->cells) {
        seed = seed * 1103515245u + 12345u;
        cell = static_cast<int32_t>(int64_t{seed % (2u * HeightLimit + 1)} - HeightLimit);
      }
    Grid<int32_t> expected = a;
    for (int32_t y = 1; y < H - 1; ++y)
      for (int32_t x = 1; x < W - 1; ++x) {
        const int64_t sum = int64_t{b.at(x - 1, y)} + b.at(x + 1, y) + b.at(x, y - 1) + b.at(x, y + 1);
        const int64_t t = (sum >> 1) - a.at(x, y);
        expected.at(x, y) = static_cast<int32_t>(std::clamp<int64_t>(t - (t >> 3), -HeightLimit, HeightLimit));
      }
    waveStep(a, b, 2);
    EXPECT_EQ(a.cells, expected.cells) << W << "x" << H;
  }
}

Grid<uint8_t> numberedFloor(int32_t width, int32_t height) {
  Grid<uint8_t> floor;
  floor.reset(width, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) floor.at(x, y) = static_cast<uint8_t>(10 * x + y);
  return floor;
}
const std::vector<uint32_t> Numbered = [] {
  std::vector<uint32_t> colours(256);
  for (uint32_t i = 0; i < 256; ++i) colours[i] = 0x00306000u | i;
  return colours;
}();

TEST(DunmarraWater, RefractionMovesAndShadesTheSample) {
  ShadeTable shade{};
  buildShadeTable(shade);
  const Grid<uint8_t> floor = numberedFloor(7, 5);
  const auto through = [&shade](int row, uint32_t colour) {
    return uint32_t{shade[row][colour >> 24]} << 24 | uint32_t{shade[row][colour >> 16 & 255]} << 16 |
           uint32_t{shade[row][colour >> 8 & 255]} << 8 | shade[row][colour & 255];
  };
  struct Case {
    const char* what;
    int x, y;       // a cell of the surface to raise...
    int32_t level;  // ...to this height
    int atX, atY;   // the picture cell looked at
    int row;        // shade row expected there
    int fromX, fromY;
    int x2 = 0, y2 = 0;  // a second raised cell, for two-sided slopes
    int32_t level2 = 0;
  };
  const Case cases[] = {
      {"flat: row 16, in place", 0, 0, 0, 3, 2, 16, 3, 2},
      // dx = h(x, y - 1) - h(x, y + 1) = 2: two to the right; s = 130 / 4 = 32.
      {"vertical slope moves sideways", 3, 1, 2, 3, 2, 16, 5, 2},
      // dy = h(x - 1, y) - h(x + 1, y) = -1: one up; s = 127 / 4 = 31: row 15.
      {"horizontal slope moves up", 4, 2, 1, 3, 2, 15, 3, 1},
      // dx = 80: s = 52, row 26 with its highlight; x + 80 limited to the last column.
      {"steep: limited, highlighted", 3, 1, 80, 3, 2, 26, 6, 2},
      // dx = -200: s = -72 / 4 = -18, limited to 0: black; x - 200 limited to 0.
      {"very steep the other way: black", 3, 3, 200, 3, 2, 0, 0, 2},
      // Between heights at their limits: dx = 2^29, the steepest slope there is.
      {"steepest slope: brightest, last column", 3, 1, HeightLimit, 3, 2, 31, 6, 2, 3, 3, -HeightLimit},
      {"steepest slope the other way: black, first column", 3, 1, -HeightLimit, 3, 2, 0, 0, 2, 3, 3, HeightLimit},
      {"steepest slope across: brightest, last row", 2, 2, HeightLimit, 3, 2, 31, 3, 4, 4, 2, -HeightLimit},
  };
  for (const Case& c : cases) {
    Grid<int32_t> h = heights(7, 5);
    h.at(c.x, c.y) = c.level;
    h.at(c.x2, c.y2) += c.level2;
    Picture picture(7, 5, 9, 0x12345678);
    refract(h, floor, Numbered, shade, picture.pixels(), picture.pitch());
    EXPECT_EQ(picture.at(c.atX, c.atY), through(c.row, Numbered[floor.at(c.fromX, c.fromY)])) << c.what;
    for (int x = 0; x < 7; ++x) EXPECT_EQ(picture.at(x, 0) | picture.at(x, 4), 0u) << c.what;
    for (int y = 0; y < 5; ++y) EXPECT_EQ(picture.at(0, y) | picture.at(6, y), 0u) << c.what;
    EXPECT_TRUE(picture.outsideUntouched()) << c.what;
  }
}

TEST(DunmarraWater, ThreadsDoNotChangeTheWaterOrThePicture) {
  ShadeTable shade{};
  buildShadeTable(shade);
  const int32_t W = 123, H = 301;
  const Grid<uint8_t> floor = numberedFloor(W, H);
  Grid<int32_t> a1 = heights(W, H), b1 = heights(W, H);
  uint32_t seed = 1;
  for (int32_t& cell : a1.cells) cell = static_cast<int32_t>((seed = seed * 1103515245u + 12345u) >> 20) - 2048;
  for (int32_t& cell : b1.cells) cell = static_cast<int32_t>((seed = seed * 1103515245u + 12345u) >> 20) - 2048;
  Grid<int32_t> a2 = a1, b2 = b1;
  Picture one(W, H), two(W, H);
  for (int frame = 0; frame < 3; ++frame) {
    waveStep(a1, b1, 1);
    waveStep(a2, b2, 4);
    refract(a1, floor, Numbered, shade, one.pixels(), W, 1);
    refract(a2, floor, Numbered, shade, two.pixels(), W, 4);
    std::swap(a1, b1);
    std::swap(a2, b2);
  }
  EXPECT_EQ(a1.cells, a2.cells);
  EXPECT_EQ(b1.cells, b2.cells);
  EXPECT_EQ(one.visible(), two.visible());
}

}  // namespace
}  // namespace dunmarra
