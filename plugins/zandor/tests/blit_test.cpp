#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "plugin_harness.h"
#include "state.h"

namespace zandor {
namespace {

using testing_support::Picture;

PixelView frameOf(Picture& picture) { return {picture.pixels(), picture.width(), picture.height(), picture.pitch()}; }

// Opaque means a top byte other than 0, whatever the colour: black can be opaque and a white
// word with top byte 0 is transparent.
TEST(ZandorBlit, OnlyOpaquePixelsAreCopiedAsTheyAre) {
  const std::vector<uint32_t> words = {0x00FFFFFFu, 0x01000000u, 0xFF123456u,
                                       0x00000000u, 0x80ABCDEFu, 0x00000001u};
  const PictureRecord record{3, 2, words.data()};
  Picture picture(9, 7, 11, 0x55555555u);
  blitMasked(frameOf(picture), record, 0, 0);  // left 9/2 - 3/2 = 3, top 7/2 - 2/2 = 2
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) {
      uint32_t expected = 0x55555555u;
      if (x == 4 && y == 2) expected = 0x01000000u;
      if (x == 5 && y == 2) expected = 0xFF123456u;
      if (x == 4 && y == 3) expected = 0x80ABCDEFu;
      EXPECT_EQ(picture.at(x, y), expected) << x << "," << y;
    }
  EXPECT_TRUE(picture.outsideUntouched());
}

// Offsets truncate toward zero and y points up; pictures hanging over an edge are cut there.
TEST(ZandorBlit, PlacedByTruncatedOffsetsAndCutAtTheEdges) {
  const std::vector<uint32_t> opaque(4, 0xFF0000FFu);
  const PictureRecord square{2, 2, opaque.data()};
  struct Case {
    double x, y;
    std::set<std::pair<int, int>> written;  // (column, row)
  };
  // 10 x 8 frame: a 2 x 2 picture at offset (0, 0) covers columns 4, 5 and rows 3, 4.
  const Case cases[] = {
      {2.9, -1.5, {{6, 4}, {7, 4}, {6, 5}, {7, 5}}},
      {-2.9, 1.5, {{2, 2}, {3, 2}, {2, 3}, {3, 3}}},
      {-5, 0, {{0, 3}, {0, 4}}},
      {5, 4, {{9, 0}}},
      {-40, 0, {}},
      {0, -100, {}},
  };
  for (const Case& c : cases) {
    Picture picture(10, 8, 13);
    blitMasked(frameOf(picture), square, c.x, c.y);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 10; ++x)
        EXPECT_EQ(picture.at(x, y), c.written.count({x, y}) ? 0xFF0000FFu : 0u)
            << "offset " << c.x << "," << c.y << " at " << x << "," << y;
    EXPECT_TRUE(picture.outsideUntouched());
  }
}

TEST(ZandorBlit, TintIsClampedPerChannelAndKeepsTheTopByte) {
  const std::vector<uint32_t> words = {0xFF10F080u, 0x7F808080u, 0x00FFFFFFu};
  const PictureRecord record{3, 1, words.data()};
  std::array<Bouncing<int32_t>, 3> tint{{{-64, 0, -64, 64}, {20, 0, -64, 64}, {64, 0, -64, 64}}};
  Picture picture(3, 1, 3, 0x11111111u);
  blitTinted(frameOf(picture), record, 0, 0, tint);
  EXPECT_EQ(picture.at(0, 0), 0xFF00FFC0u);  // 0x10 - 64 -> 0, 0xF0 + 20 -> 255, 0x80 + 64
  EXPECT_EQ(picture.at(1, 0), 0x7F4094C0u);
  EXPECT_EQ(picture.at(2, 0), 0x11111111u);  // transparent
}

}  // namespace
}  // namespace zandor
