/*
 * Compares rotateZoom bit for bit with a plain reference that divides for each pixel, then checks
 * the fade and the two oscillators. rotateZoom steps the oscillators before it samples, so a test
 * that wants a given wobble angle must start one step short of it. An explicit zoom in the
 * parameters keeps the oscillating zoom out of the picture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "state.h"
#include "plugin_harness.h"
#include "platform/runtime_random.h"

namespace {

using brellow::PreviousPicture;
using brellow::RotateZoomOscillators;
using brellow::RotateZoomParameters;
using testing_support::Picture;

PreviousPicture previousOf(Picture& picture) {
  return PreviousPicture{picture.pixels(), picture.width(), picture.height(), picture.pitch()};
}

// The rotate-zoom as written out, one division per coordinate and fraction per pixel.
std::vector<uint32_t> rotateZoomByDivision(const PreviousPicture& p, int64_t zoom, double angle, int weight,
                                           int64_t cx, int64_t cy) {
  std::vector<uint32_t> out(static_cast<size_t>(p.width) * p.height, 0);
  // Sine and cosine are cut toward zero to units of 1/100000: an angle of 0.0513 gives 5127 and
  // 99868. An exact match depends on the same cut in rotateZoom.
  const auto s = static_cast<int64_t>(std::sin(angle) * 100000), k = static_cast<int64_t>(std::cos(angle) * 100000);
  // Column m lands on source column cx. For an even width with cx = width / 2 the two are equal;
  // for width 65 they are 33 and 32, which moves the picture by one column.
  const int64_t m = p.width - cx;
  for (int64_t i = 0; i < p.height; ++i) {
    for (int64_t j = 0; j < p.width; ++j) {
      const int64_t f = cx * zoom + (i - cy) * s + (j - m) * k;
      const int64_t g = cy * zoom + (i - cy) * k - (j - m) * s;
      // f and g are source positions times zoom. At angle 0 one column to the right adds 100000 /
      // zoom of a source column, so a zoom above 100000 enlarges.
      const int64_t px = f / zoom, py = g / zoom;
      // Division cuts toward zero, so positions just left of the picture also give px = 0; asking
      // for px > 0 drops them and keeps the fractions below from going negative. The upper limits
      // leave room to read px + 1 and py + 1. A 1 x 1 picture therefore stays black.
      if (!(0 < px && px < p.width - 1 && 0 < py && py < p.height - 1)) continue;
      // Fractions in sixteenths, 0..15: with zoom 107000 and f = 160500, px is 1, the rest is
      // 53500 and hx is 8.
      const int64_t hx = (f - px * zoom) * 16 / zoom, hy = (g - py * zoom) * 16 / zoom;
      uint32_t pixel = 0;
      for (int shift : {0, 8, 16}) {
        auto b = [&](int64_t x, int64_t y) { return static_cast<int64_t>(p.at(x, y) >> shift & 0xFF); };
        // The four weights add up to 256, so the shift by 16 removes both that and the 1/256 of
        // the brightness. A full byte at weight 250 gives 255 x 256 x 250 >> 16 = 249.
        const int64_t sum = b(px, py) * (16 - hx) * (16 - hy) + b(px + 1, py) * hx * (16 - hy) +
                            b(px, py + 1) * (16 - hx) * hy + b(px + 1, py + 1) * hx * hy;
        pixel |= static_cast<uint32_t>(sum * weight >> 16) << shift;
      }
      out[static_cast<size_t>(i * p.width + j)] = pixel;
    }
  }
  return out;
}

TEST(BrellowRotateZoom, MatchesThePerPixelDivisions) {
  struct Case {
    int width, height;
    int32_t zoom;
    double angle;
    bool centred;
  };
  const Case cases[] = {{64, 48, 96000, 0.0, false},   {65, 47, 107000, 0.0, true}, {64, 48, 100000, 0.0, false},
                        {101, 77, 93500, 0.0513, true}, {80, 61, 108100, -0.0513, true}, {9, 3, 100700, 0.03, true},
                        {3, 3, 107000, 0.0, true},     {1, 1, 96000, 0.0, false}};
  platform::srand(99);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " zoom " << c.zoom << " angle " << c.angle);
    Picture picture(c.width, c.height, c.width + 3);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        picture.set(x, y, static_cast<uint32_t>(platform::rand()) << 9 ^ static_cast<uint32_t>(platform::rand()));
    const int cx = c.width / 2, cy = c.centred ? c.height / 2 : 0;
    // Three threads give three bands at heights 48, 61 and 77, two at 47, and a single one at 3
    // and 1.
    for (int threads : {1, 3}) {
      RotateZoomOscillators oscillators;
      std::vector<uint32_t> work(static_cast<size_t>(c.width) * c.height, 0);
      // The angle is given through the wobble, as effect 5 does; zoom given directly.
      oscillators.wobbleAngle = c.angle - oscillators.wobbleSpeed;
      brellow::rotateZoom(oscillators, RotateZoomParameters{0.0, c.zoom, 250, cx, cy, true}, previousOf(picture),
                          work.data(), threads);
      ASSERT_NEAR(oscillators.wobbleAngle, c.angle, 1e-12);
      // Taking the angle back from the oscillators matters: subtracting and adding the step may
      // not return exactly c.angle, and the cut sine could then differ by one unit.
      EXPECT_EQ(work, rotateZoomByDivision(previousOf(picture), c.zoom, oscillators.wobbleAngle, 250, cx, cy))
          << threads << " threads";
    }
    EXPECT_TRUE(picture.outsideUntouched());
  }
}

TEST(BrellowRotateZoom, FadeKeepsEvenWidthPicturesInPlaceAt250Of256) {
  Picture picture(10, 6);
  picture.set(4, 3, 0xC8C8C8C8);
  std::vector<uint32_t> work(60, 0);
  RotateZoomOscillators oscillators;
  // With width 10 and centre 5, f = 500000 + (x - 5) x 100000 = x x 100000, so source and target
  // columns agree and the fractions are 0.
  brellow::rotateZoom(oscillators, RotateZoomParameters{0.0, 100000, 250, 5, 0, false}, previousOf(picture),
                      work.data());
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x)
      // 200 x 256 x 250 >> 16 = 195; the top byte is dropped.
      EXPECT_EQ(work[y * 10 + x], x == 4 && y == 3 ? 0x00C3C3C3u : 0u) << x << "," << y;
}

TEST(BrellowRotateZoom, OscillatorsSwingBetweenTheirLimits) {
  RotateZoomOscillators oscillators;
  // 80 steps of 100 lead from 100000 to 108000, and 160 steps back lead to 92000.
  for (int call = 1; call <= 80; ++call) brellow::advanceOscillators(oscillators);
  EXPECT_EQ(oscillators.zoom, 108000);
  EXPECT_EQ(oscillators.zoomStep, -100) << "turns once above 107999";
  for (int call = 1; call <= 160; ++call) brellow::advanceOscillators(oscillators);
  EXPECT_EQ(oscillators.zoom, 92000);
  EXPECT_EQ(oscillators.zoomStep, 100) << "turns at 92000";

  double lowest = 0, highest = 0;
  int turns = 0;
  // The 240 calls above have already taken the wobble past its first turn, where its speed goes
  // from 0.001 to 0.0013, so the swings counted here run at one speed.
  double previousSpeed = oscillators.wobbleSpeed;
  for (int call = 0; call < 2000; ++call) {
    brellow::advanceOscillators(oscillators);
    lowest = std::min(lowest, oscillators.wobbleAngle);
    highest = std::max(highest, oscillators.wobbleAngle);
    if (oscillators.wobbleSpeed != previousSpeed) ++turns;
    previousSpeed = oscillators.wobbleSpeed;
  }
  EXPECT_GE(highest, 0.05);
  // The angle turns after reaching a limit, so it can overshoot by less than one step of 0.0013.
  EXPECT_LT(highest, 0.05 + 0.0013 + 1e-12);
  EXPECT_LE(lowest, -0.05);
  EXPECT_GT(lowest, -0.05 - 0.0013 - 1e-12);
  EXPECT_NEAR(turns, 2000 / 77, 1) << "a swing from -0.05 to 0.05 takes about 77 calls";
  EXPECT_EQ(std::abs(oscillators.wobbleSpeed), 0.0013);
}

TEST(BrellowRotateZoom, OnlyTheRotateZoomEffectsMoveTheOscillators) {
  Picture picture(12, 8);
  std::vector<uint32_t> work(96, 0);
  for (int effect = 0; effect < 8; ++effect) {
    brellow::State state;
    brellow::buildTrigTables(state.trig);
    brellow::applyEffect(state, effect, previousOf(picture), work.data());
    const bool moved = state.oscillators.zoom != 100000 || state.oscillators.wobbleAngle != 0.0;
    // Effect 7 counts as well: its picture stays in place, yet it goes through rotateZoom, which
    // steps the oscillators.
    EXPECT_EQ(moved, effect == 2 || effect == 4 || effect == 5 || effect == 7) << "effect " << effect;
  }
}

}  // namespace
