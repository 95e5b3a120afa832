/*
 * Draws points with plot() into small blank pictures and compares the pixels with values worked
 * out beforehand. The tests go from the depth rule between two points, through the shape, colours
 * and depths of the two splats, to clipping at the edges. Distance from a splat's centre is |dx| +
 * |dy| throughout, and a pixel of 0 is one that was not written.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "plugin_harness.h"
#include "state.h"

namespace kestrin {
namespace {

using Screen = testing_support::Picture;

Canvas canvasOf(Screen& screen) { return {screen.pixels(), screen.width(), screen.height(), screen.pitch()}; }

TEST(DepthRule, ANearerPointCoversAFartherOneNeverTheReverse) {
  const uint32_t near = 0xC8102030, far = 0x32405060;  // depth 200 and 50
  for (int32_t splat : {Single, Diamond, Super}) {
    SCOPED_TRACE(splat);
    Screen farFirst(21, 21), nearFirst(21, 21);
    plot(canvasOf(farFirst), 10, 10, far, splat, 5);
    plot(canvasOf(farFirst), 10, 10, near, splat, 5);
    plot(canvasOf(nearFirst), 10, 10, near, splat, 5);
    plot(canvasOf(nearFirst), 10, 10, far, splat, 5);
    EXPECT_EQ(farFirst.at(10, 10), near);
    // The pictures agree because the near splat covers every pixel of the far one: a splat whose
    // centre is hidden is not drawn at all, not even where its edge would show. For Super the far
    // point has 2 rings and the near one 8, the outermost at depth 200 - 7 x 5 = 165, still above
    // 50.
    EXPECT_EQ(farFirst.visible(), nearFirst.visible()) << "the order of drawing does not matter";
    // Equal depth does not overwrite.
    plot(canvasOf(nearFirst), 10, 10, (near & 0xFF000000u) | 0x00FFFFFF, splat, 5);
    EXPECT_EQ(nearFirst.at(10, 10), near);
  }
}

TEST(Splats, DiamondIsTwentyOnePixelsOfDarkerFartherCopies) {
  const uint32_t colour = 0x80F0A060;  // depth 128
  // Each step outward halves the colours and takes 4, then 5, then 6 off the depth: red 240, 120,
  // 60, 30 at depths 128, 124, 119, 113.
  const uint32_t byDistance[4] = {colour, 0x7C785030, 0x773C2818, 0x711E140C};
  Screen screen(11, 11, 13);
  plot(canvasOf(screen), 5, 5, colour, Diamond, 0);
  int written = 0;
  for (int y = 0; y < 11; ++y) {
    for (int x = 0; x < 11; ++x) {
      const int distance = std::abs(x - 5) + std::abs(y - 5);
      // The 5 x 5 square without its four corners, which lie at distance 4: 25 - 4 = 21.
      const bool inDiamond = distance <= 3 && std::abs(x - 5) <= 2 && std::abs(y - 5) <= 2;
      EXPECT_EQ(screen.at(x, y), inDiamond ? byDistance[distance] : 0u) << x << "," << y;
      written += screen.at(x, y) != 0;
    }
  }
  EXPECT_EQ(written, 21);

  // Shallow: the farther copies would reach depth 0 or less, and are never written.
  Screen shallow(11, 11);
  plot(canvasOf(shallow), 5, 5, 0x06F0A060, Diamond, 0);
  EXPECT_EQ(shallow.at(5, 4), 0x02785030u);
  EXPECT_EQ(shallow.at(5, 3), 0u);
  EXPECT_EQ(shallow.at(6, 6), 0u);
}

TEST(Splats, SuperRingsFadeByATenthAndStopWhereTheDepthRunsOut) {
  struct Case {
    uint32_t colour;
    int32_t step;
    int rings;  // rings drawn: those with depth - 25 k > 0
  };
  // Depth 200 stays above 25 k up to k = 7, 250 up to k = 9, and 20 at k = 0 alone. The depth
  // written falls more slowly, by the step: ring 7 of the first case has 165.
  const Case cases[] = {{0xC8FF6432, 5, 8}, {0xFAFF6432, 2, 10}, {0x14FF6432, 5, 1}};
  for (const Case& c : cases) {
    Screen screen(25, 25, 27);
    plot(canvasOf(screen), 12, 12, c.colour, Super, c.step);
    const auto D = static_cast<int32_t>(c.colour >> 24);
    for (int y = 0; y < 25; ++y) {
      for (int x = 0; x < 25; ++x) {
        const int k = std::abs(x - 12) + std::abs(y - 12);
        uint32_t expected = 0;
        if (k < c.rings) {
          // The colour bytes are those of FF6432, which all three cases share, so a case with
          // another colour needs more than a new row. Ring 3 has red 255 x 7 / 10 = 178.
          expected = static_cast<uint32_t>(D - k * c.step) << 24 | (0xFFu * (10 - k) / 10) << 16 |
                     (0x64u * (10 - k) / 10) << 8 | (0x32u * (10 - k) / 10);
        }
        ASSERT_EQ(screen.at(x, y), expected) << std::hex << c.colour << std::dec << " at " << x << "," << y;
      }
    }
    EXPECT_TRUE(screen.outsideUntouched());
  }
}

TEST(Splats, StayInsideThePictureAndStartOnlyFromAPointInIt) {
  for (int32_t splat : {Single, Diamond, Super}) {
    Screen screen(6, 5, 9);
    const Canvas canvas = canvasOf(screen);
    for (auto [x, y] : {std::pair{0, 0}, {5, 4}, {2, 4}, {5, 0}}) plot(canvas, x, y, 0xF0FFFFFF, splat, 5);
    EXPECT_TRUE(screen.outsideUntouched()) << splat;
    Screen untouched(6, 5);
    // Each point lies one pixel beyond a different edge, close enough for a diamond or super splat
    // to reach in if it were started.
    for (auto [x, y] : {std::pair{-1, 2}, {6, 2}, {2, -1}, {2, 5}}) plot(canvasOf(untouched), x, y, 0xF0FFFFFF, splat, 5);
    for (uint32_t pixel : untouched.visible()) EXPECT_EQ(pixel, 0u) << splat;
  }
}

}  // namespace
}  // namespace kestrin
