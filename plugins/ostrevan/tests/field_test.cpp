/*
 * Checks the colour rule and the painter that applies it to blocks of two by two pixels.
 * blockColour is pinned to hand-worked values first, and the painter tests then use it to work out
 * what a block should show. Most pictures hold a single effective charge, so the expected
 * potential is one fraction instead of a sum over twelve. The last test compares pictures painted
 * with different numbers of threads.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "state.h"
#include "plugin_harness.h"

namespace {

using ostrevan::blockColour;
using ostrevan::Charge;
using ostrevan::ChargeSet;
using testing_support::Picture;

uint32_t rgb(int red, int green, int blue) {
  return static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 |
         static_cast<uint32_t>(blue);
}

// Below E = 1 the factor is 1 - E, from there E / 7 up to E = 8, and 8/7 beyond. A rounded channel
// outside 0..255 becomes 255 on either side, so a negative value turns bright, not black.
TEST(OstrevanBlockColour, FactorBranchesRoundingAndSaturation) {
  struct Case {
    const char* what;
    float potential, red, green, blue;
    uint32_t expected;
  };
  const Case cases[] = {
      {"nothing", 0.0f, 0.0f, 0.0f, 0.0f, 0},
      {"E = 1 is the black contour", 1.0f, 32.0f, 32.0f, 510.0f, 0},
      // f = 0.5: 127.5 -> 128 and 126.5 -> 126 (ties to even).
      {"ties go to even", 0.5f, 16.0f, 253.0f, 255.0f, rgb(8, 126, 128)},
      // 1 < E <= 8: f = E / 7; 128 x 4/7 = 73.1.
      {"middle branch", 4.0f, 128.0f, 0.0f, 7.0f, rgb(73, 0, 4)},
      // E > 8: f stays 8/7 (20 x 8/7 = 22.9), it does not keep growing.
      {"factor capped above E = 8", 20.0f, 20.0f, 0.0f, 0.0f, rgb(23, 0, 0)},
      {"above 255 saturates", 0.1f, 400.0f, 0.0f, 0.0f, rgb(255, 0, 0)},
      {"negative saturates too", 0.5f, 0.0f, -10.0f, 0.0f, rgb(0, 255, 0)},
      // -0.4 rounds to 0, -0.6 to -1 (saturates), 255.5 to 256 (saturates).
      {"edges of the byte range", 0.5f, -0.8f, -1.2f, 511.0f, rgb(0, 255, 255)},
      {"just inside the byte range", 0.5f, -1.0f, 509.0f, 0.0f, rgb(0, 254, 0)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(blockColour(c.potential, c.red, c.green, c.blue), c.expected)
        << c.what << ": got 0x" << std::hex << blockColour(c.potential, c.red, c.green, c.blue)
        << ", expected 0x" << c.expected;
}

// One charge of the given strength with only a red weight; the other eleven have no strength.
ChargeSet singleCharge(int32_t x, int32_t y, int32_t strength) {
  ChargeSet charges{};
  // The idle charges keep nonzero weights and sit close to the active one, so if a charge without
  // strength added anything, the expected colours would no longer match.
  for (Charge& charge : charges) charge = Charge{x + 5, y - 3, 0, 7, 8, 9};
  charges[4] = Charge{x, y, strength, 1, 0, 0};
  return charges;
}

// The colour a block at field (X, Y) gets from that one charge.
uint32_t singleChargeColour(const Charge& charge, int fieldX, int fieldY) {
  const int dx = charge.x - fieldX, dy = charge.y - fieldY;
  // The + 1 keeps the divisor above zero on the charge's own block. With strength 100, that block
  // gets E = 100, and a block two pixels away gets 100 / 5 = 20. As the red weight is 1, the
  // potential and the red sum are the same number.
  const float g = static_cast<float>(charge.strength) / static_cast<float>(dx * dx + dy * dy + 1);
  return blockColour(g, g, 0.0f, 0.0f);
}

TEST(OstrevanField, TwoByTwoBlocksUpsideDownAndOddEdgesLeftAlone) {
  struct Case {
    int width, height, pitch;
  };
  // The sizes mix odd and even sides with pitches wider than the picture. Where a side is 1 no
  // whole block fits, so nothing may be painted.
  const Case cases[] = {{8, 6, 8}, {7, 5, 9}, {3, 2, 3}, {2, 3, 5}, {1, 1, 1}, {1, 4, 1}, {5, 1, 6}};
  const uint32_t untouched = 0x00ABCDEF;
  const ChargeSet charges = singleCharge(0, 0, 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " pitch " << c.pitch);
    Picture picture(c.width, c.height, c.pitch, untouched);
    ostrevan::paintField(charges, picture.pixels(), c.width, c.height, c.pitch);
    EXPECT_TRUE(picture.outsideUntouched());

    // Last even field column and row that still hold a whole block. For 7 x 5 they are 4 and 2:
    // pixel columns 0..5 and rows 0..3 are painted, pixel row 0 shows field row 2 and pixel row 2
    // shows field row 0. A side of 1 gives -2, which makes painted false everywhere.
    const int fieldRight = (c.width & ~1) - 2, fieldTop = (c.height & ~1) - 2;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const bool painted = x <= fieldRight + 1 && y <= fieldTop + 1;
        // Pixel row 0 shows field row fieldTop: the charge at field row 0 is at the bottom.
        const uint32_t expected =
            painted ? singleChargeColour(charges[4], x & ~1, fieldTop - (y & ~1)) : untouched;
        ASSERT_EQ(picture.at(x, y), expected) << "pixel " << x << "," << y;
      }
    }
  }
}

TEST(OstrevanField, ChargeAtFieldOriginLightsTheBottomLeftBlock) {
  // 8 x 6: field rows 0..4 -> the charge's own block is pixel rows 4 and 5.
  Picture picture(8, 6);
  ostrevan::paintField(singleCharge(0, 0, 100), picture.pixels(), 8, 6, 8);
  const uint32_t own = rgb(114, 0, 0);  // E = 100 -> f = 8/7 -> 114.3
  for (int y : {4, 5})
    for (int x : {0, 1}) EXPECT_EQ(picture.at(x, y), own) << x << "," << y;
  // Field row 4 gets E = 100 / 17 = 5.9 and a red of 5. Comparing whole pixels works because green
  // and blue are zero.
  for (int y : {0, 1}) EXPECT_LT(picture.at(0, y), own) << "the top rows are far from the charge";
}

TEST(OstrevanField, ThreadCountDoesNotChangeThePicture) {
  // Positions, strengths and weights all differ between charges, and some x values are negative,
  // so charges outside the picture are covered too.
  ChargeSet charges{};
  for (int i = 0; i < ostrevan::ChargeCount; ++i)
    charges[i] = Charge{(i * 37) % 97 - 10, (i * 53) % 71, 300 + 150 * i, 32 + i, 510 - 40 * i, 32};
  const int width = 97, height = 71, pitch = 101;
  Picture single(width, height, pitch), threaded(width, height, pitch);
  ostrevan::paintField(charges, single.pixels(), width, height, pitch, 1);
  // A height of 71 holds 35 rows of blocks, so 64 threads are more than there are rows to share
  // out.
  for (int threads : {2, 3, 64}) {
    ostrevan::paintField(charges, threaded.pixels(), width, height, pitch, threads);
    EXPECT_EQ(threaded.visible(), single.visible()) << threads << " threads";
    EXPECT_TRUE(threaded.outsideUntouched());
  }
}

}  // namespace
