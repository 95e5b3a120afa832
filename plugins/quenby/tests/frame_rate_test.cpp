/*
 * Checks the counter's arithmetic and the digits it paints. Tick counts are passed in by hand
 * against a frequency of 1000, so the results don't depend on a clock. The drawing tests compare
 * glyph pixels and check that nothing outside the visible picture changed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin_harness.h"
#include "frame_rate.h"

namespace quenby {
namespace {

TEST(QuenbyFrameRate, ShowsTheFramesOfEachSecondOfRenderTime) {
  FrameRateCounter counter;
  counter.frequency = 1000;
  struct Step {
    int64_t ticks, shown, frames, accumulated;
  };
  const Step steps[] = {
      {400, 0, 1, 400}, {400, 0, 2, 800}, {400, 3, 0, 200},   // 1200 reaches 1000: 200 carried
      {400, 3, 1, 600}, {400, 2, 0, 0},                       // exactly 1000 counts as reached
      {2500, 1, 0, 1500},                                     // a slow frame leaves a surplus
  };
  int index = 0;
  // One counter runs through all the steps, so each row builds on the one before. The last shows
  // that a single call takes off only one second: 2500 - 1000 leaves 1500.
  for (const Step& step : steps) {
    counter.addFrame(step.ticks);
    EXPECT_EQ(counter.shown, step.shown) << "step " << index;
    EXPECT_EQ(counter.frames, step.frames) << "step " << index;
    EXPECT_EQ(counter.accumulatedTicks, step.accumulated) << "step " << index;
    ++index;
  }
}

// The glyphs as the font table draws them, '#' set.
const std::vector<std::string> Zero = {".###..", "#...#.", "#..##.", "#.#.#.",
                                       "##..#.", "#...#.", ".###..", "......"};
const std::vector<std::string> Seven = {"#####.", "....#.", "...#..", "..#...",
                                        ".#....", ".#....", ".#....", "......"};
const std::vector<std::string> One = {"..#...", ".##...", "..#...", "..#...",
                                      "..#...", "..#...", ".###..", "......"};

void expectGlyph(const testing_support::Picture& picture, int left,
                 const std::vector<std::string>& glyph, const char* what) {
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 6; ++x) {
      const uint32_t expected = glyph[y][x] == '#' ? 0xFFFFFFFFu : 0u;
      ASSERT_EQ(picture.at(left + x, 4 + y), expected) << what << " at " << x << "," << y;
    }
  }
}

TEST(QuenbyFrameRate, NumberDrawnRightAlignedWithSetAndClearPixels) {
  // The background is not black, so clear glyph pixels must really be written as 0. The last digit
  // starts at 40 - 2 x 6 = 28, one cell in from the right edge.
  testing_support::Picture picture(40, 16, 43, 0x123456);
  drawNumber(picture.pixels(), 40, 16, 43, 0);
  expectGlyph(picture, 28, Zero, "0");
  EXPECT_EQ(picture.at(22, 6), 0x123456u) << "a single 0 has no digit before it";

  drawNumber(picture.pixels(), 40, 16, 43, 17);
  expectGlyph(picture, 28, Seven, "last digit of 17");
  expectGlyph(picture, 22, One, "first digit of 17");
  EXPECT_EQ(picture.at(27, 3), 0x123456u);  // row 3 and above are never touched
  EXPECT_TRUE(picture.outsideUntouched());
}

TEST(QuenbyFrameRate, DigitsOutsideThePictureAreClipped) {
  struct Size {
    int width, height, pitch;
  };
  // Seven digits and the margin need 48 pixels, more than the widest picture here. At 12 x 12 the
  // last digit just fits, in rows 4 to 11.
  const Size sizes[] = {{1, 1, 1}, {3, 2, 5}, {11, 6, 13}, {12, 12, 12}, {20, 30, 21}};
  for (const Size& size : sizes) {
    testing_support::Picture picture(size.width, size.height, size.pitch);
    drawNumber(picture.pixels(), size.width, size.height, size.pitch, 1234567);
    EXPECT_TRUE(picture.outsideUntouched()) << size.width << "x" << size.height;
  }
}

}  // namespace
}  // namespace quenby
