#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "plugin_harness.h"
#include "state.h"

namespace {

using testing_support::Picture;
using testing_support::silentFrame;

TEST(PemmoraMargins, HueColoursAndTheirMix) {
  struct Case {
    double hue;
    uint32_t colour;
  };
  const Case cases[] = {
      {0.0, 0xFF0000},        {1.0 / 6.0, 0xB4B400},  // sqrt(0.5) x 255 = 180.3
      {0.5, 0x00B4B4},        {2.0 / 3.0, 0x0000FF},
      {0.9, 0xD5008B},        // sqrt(0.7) x 255 = 213.3, sqrt(0.3) x 255 = 139.7
      {0.999999999999, 0xFE0000},  // truncated: just below 255
  };
  for (const Case& c : cases) EXPECT_EQ(pemmora::hueColour(c.hue), c.colour) << c.hue;

  EXPECT_EQ(pemmora::mixColours(0x123456, 0xABCDEF, 0), 0x123456u);
  EXPECT_EQ(pemmora::mixColours(0x123456, 0xABCDEF, 255), 0xABCDEFu);
  EXPECT_EQ(pemmora::mixColours(0x123456, 0xABCDEF, 300), 0xABCDEFu);
  EXPECT_EQ(pemmora::mixColours(0xFF0000, 0x0000FF, 128), 0x7E007Fu);  // 255 x 127 / 256, 255 x 128 / 256
}

TEST(PemmoraMargins, PseudoAngleRunsFromZeroToAQuarterTurn) {
  EXPECT_DOUBLE_EQ(pemmora::pseudoAngle(0, 0), 0.0);
  EXPECT_DOUBLE_EQ(pemmora::pseudoAngle(5, 0), 0.0);
  EXPECT_DOUBLE_EQ(pemmora::pseudoAngle(2, 1), 1.0 / 16);
  EXPECT_DOUBLE_EQ(pemmora::pseudoAngle(3, 3), 1.0 / 8);
  EXPECT_DOUBLE_EQ(pemmora::pseudoAngle(1, 2), 3.0 / 16);
  EXPECT_DOUBLE_EQ(pemmora::pseudoAngle(0, 5), 0.25);
}

TEST(PemmoraMargins, RampRisesToTheTraceAndFallsToTheEdge) {
  struct Case {
    int32_t margin, e;
    std::vector<int32_t> expected;
  };
  const Case cases[] = {
      {4, 2, {42, 127, 213, 128}},  // rise 85 per column from 42, fall 85 from 256 - 43
      {1, 1, {63}},                 // rising only: the trace sits on the margin's inner edge
      {3, 1, {63, 213, 128}},       // rise over 2 from 63, fall over 3 from 256 - 43
  };
  for (const Case& c : cases) {
    std::vector<int32_t> indices(c.margin);
    pemmora::marginRamp(c.margin, c.e, indices.data());
    EXPECT_EQ(indices, c.expected) << c.margin << " " << c.e;
  }
  // Longer ramps step by less than 1: 0 .. 253 over 300 columns.
  std::vector<int32_t> indices(300);
  pemmora::marginRamp(300, 300, indices.data());
  EXPECT_EQ(indices[0], 0);
  EXPECT_EQ(indices[299], 253);

  // Every width the margins take up to 4K, every trace position: indices stay in the table and
  // the ramp rises to e and falls after it.
  for (int32_t margin : {1, 2, 3, 5, 8, 13, 64, 253, 254, 255, 256, 257, 511, 768}) {
    std::vector<int32_t> ramp(margin);
    for (int32_t e = 1; e <= margin; ++e) {
      pemmora::marginRamp(margin, e, ramp.data());
      for (int32_t x = 0; x < margin; ++x) {
        ASSERT_GE(ramp[x], 0) << margin << " " << e << " " << x;
        ASSERT_LE(ramp[x], 256) << margin << " " << e << " " << x;
        if (x > 0 && x < e) {
          ASSERT_GE(ramp[x], ramp[x - 1]) << margin << " " << e << " " << x;
        }
        if (x > e) {
          ASSERT_LE(ramp[x], ramp[x - 1]) << margin << " " << e << " " << x;
        }
      }
    }
  }
}

TEST(PemmoraMargins, ColoursTradePlacesOnABeatAfterAnExchange) {
  pemmora::State state;
  pemmora::start(state);
  const uint32_t a = pemmora::hueColour(0.0), b = pemmora::hueColour(0.66666666);
  struct Step {
    double t;
    bool beat;
    int32_t g;  // 255: colour 1 left, 0: colour 2 left
  };
  const Step steps[] = {
      {5.0, false, 255},  {10.5, false, 255},  // due at 10 s, but only a beat starts it
      {11.0, true, 127},   // starts; counted from 10 s to 12 s: u = 0.5
      {11.5, true, 76},    // a beat before the second is out does not end it: u = 0.7
      {12.5, false, 25},   // past the second, u = 0.9
      {13.0, true, 0},     // the next beat ends it: the colours have traded places
      {14.0, true, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "T = " << s.t);
    Picture picture(20, 10);
    state.totalTime = s.t;
    state.beat = s.beat;
    pemmora::drawMargins(state, picture.pixels(), 20, 10, 20, silentFrame(0), 0.0, 4);
    EXPECT_EQ(state.leftTable[256], pemmora::mixColours(b, a, s.g));
    EXPECT_EQ(state.rightTable[256], pemmora::mixColours(a, b, s.g));
  }
  EXPECT_FALSE(state.colours.polarity);
  const double wait = state.colours.nextFlash - 13.0;  // 10 + trunc(11 x random)
  EXPECT_GE(wait, 10.0);
  EXPECT_LE(wait, 20.0);
  EXPECT_EQ(wait, std::floor(wait));
}

TEST(PemmoraMargins, BrightnessCurveSteepensFromCubicOnBeats) {
  pemmora::State state;
  pemmora::start(state);
  Picture picture(20, 10);
  // No beat: exponent sin(pi/2) + 2 = 3, half-way K = trunc(255 / 8) = 31; red 255 x 31 / 256.
  pemmora::drawMargins(state, picture.pixels(), 20, 10, 20, silentFrame(0), 0.0, 4);
  EXPECT_EQ(state.leftTable[128], 0x1E0000u);
  EXPECT_EQ(state.leftTable[0], 0u);
  EXPECT_EQ(state.leftTable[256], 0xFF0000u);
  // A beat turns the phase by 0.3: exponent 2.955, K = 32.
  state.beat = true;
  pemmora::drawMargins(state, picture.pixels(), 20, 10, 20, silentFrame(0), 0.0, 4);
  EXPECT_EQ(state.leftTable[128], 0x1F0000u);
}

TEST(PemmoraMargins, FirstFrameJoinsTheTraceFromTheLoadTimeWidth) {
  // 150 x 50 with margin 30; last width 20 (as loaded): corner height 20 x 50 / 150 = 6 rows,
  // n = 6 x 256 / 50 = 30 numbers lean from the old end (0) toward the new position 15.
  pemmora::State state;
  pemmora::start(state);
  Picture picture(150, 50, 151);
  pemmora::drawMargins(state, picture.pixels(), 150, 50, 151, silentFrame(0), 0.0, 30);
  for (int k = 0; k < pemmora::Samples; ++k) {
    ASSERT_EQ(state.leftColumn[k], k < 30 ? k / 2 : 15) << k;
    ASSERT_EQ(state.rightColumn[k], k < 30 ? k / 2 : 15) << k;
  }
  // Silence: below the corner the traces run straight down the middle of each margin (column
  // 15 on the left, 150 - 1 - 15 on the right, turned a half turn), brightest index 248.
  for (int r = 6; r < 50; ++r) {
    ASSERT_EQ(picture.at(15, r), state.leftTable[248]) << r;
    ASSERT_EQ(picture.at(134, 49 - r), state.rightTable[248]) << r;
  }
  // In the corner, row 5 column 20: distance trunc(sqrt(5^2 + 10^2)) = 11 inside the trace at
  // number 28 (position 14): index 11 x 256 / 14 = 201. The top row lies outside the arc.
  EXPECT_EQ(picture.at(20, 5), state.leftTable[201]);
  EXPECT_EQ(picture.at(129, 44), state.rightTable[201]);
  for (int x = 0; x < 30; ++x) EXPECT_EQ(picture.at(x, 0), 0u) << x;
  // The band between the margins is not touched; nor is anything outside the picture.
  for (int r = 0; r < 50; ++r)
    for (int x = 30; x < 120; ++x) ASSERT_EQ(picture.at(x, r), 0u);
  EXPECT_TRUE(picture.outsideUntouched());
}

TEST(PemmoraMargins, NarrowAndResizedPicturesStayInside) {
  struct Case {
    int32_t width, height, pitch, margin, previousMargin;
  };
  const Case cases[] = {
      {4, 3, 4, 0, 0},        // no margin this frame or the last: nothing to rescale by
      {5, 5, 7, 1, 0},
      {10, 10, 13, 2, 768},   // last frame was 3840 wide: the corner would be 768 rows
      {1, 1, 1, 0, 20},
      {40, 2, 41, 8, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " margin " << c.margin << " after "
                                    << c.previousMargin);
    pemmora::State state;
    pemmora::start(state);
    state.previousMarginWidth = c.previousMargin;
    state.leftColumn.fill(c.previousMargin > 0 ? c.previousMargin - 1 : 0);
    Picture picture(c.width, c.height, c.pitch);
    pemmora::drawMargins(state, picture.pixels(), c.width, c.height, c.pitch,
                         testing_support::sineFrame(0, 3, 120, 0), 0.05, c.margin);
    EXPECT_TRUE(picture.outsideUntouched());
    for (int k = 0; k < pemmora::Samples; ++k) {
      ASSERT_GE(state.leftColumn[k], 0);
      ASSERT_LE(state.leftColumn[k], std::max(0, c.margin - 1));
    }
  }
}

}  // namespace
