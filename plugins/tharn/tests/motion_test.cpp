/*
 * Feeds hand-computed numbers to the functions that move the tube from frame to frame: the drawn
 * periods, the beat detector, the camera path's jumps, the cross-fade and the wall's shape. The
 * tables of cases run through one function in a loop, and the failure message tells which case
 * broke. In the beat test the steps share one Beats object, so their order is part of the test.
 * The other tables hold independent cases that may be reordered.
 */
#include <gtest/gtest.h>

#include <thread>

#include "state.h"

namespace tharn {
namespace {

TEST(Periods, FirstRunOfTheUnseededGeneratorGivesTheKnownPeriods) {
  Periods first{}, second{};
  // A new thread starts the generator at 1, as a freshly loaded library does.
  std::thread([&] {
    // Both calls draw from the same generator on this thread, so the first must come before the
    // second to receive the known values.
    drawPeriods(first);
    drawPeriods(second);
  }).join();
  const int32_t expected[9] = {51, 57, 44, 50, 39, 14, 28, 28, 32};
  for (int n = 0; n < 9; ++n) EXPECT_EQ(first[n], expected[n]) << "R" << n;
  // The table above pins only the first nine periods; this range check covers the rest as well.
  for (int32_t period : first) EXPECT_TRUE(period >= 10 && period <= 69);
  EXPECT_NE(first, second) << "each call draws the next sixteen values";
}

TEST(Beats, BassAboveItsPeakMakesABeatAndThePulseDecays) {
  Beats beats;
  FrameData loudBass{};
  loudBass.spectrum[0][1] = loudBass.spectrum[1][1] = 255;  // (510 / 256) x 0.533 = 1.06, at most 1
  FrameData loudAboveCutoff{};
  loudAboveCutoff.spectrum[0][2] = loudAboveCutoff.spectrum[1][2] = 255;
  FrameData quietBass{};
  quietBass.spectrum[0][0] = quietBass.spectrum[1][0] = 150;  // 300 / 256 x 0.5 = 0.586 < 0.6
  const FrameData silence{};
  struct Step {
    const FrameData& frame;
    bool beat;
    float pulse;
  };
  // The pulse is set to 48 on a beat and otherwise keeps three quarters of itself: 48, 36, 27,
  // 20.25, 15.1875. A bin's peak loses a fortieth at each call, so by the last step bin 1's has
  // sunk to about 0.881 and a level of 1 passes it again.
  const Step steps[] = {
      {loudBass, true, 48},
      {loudBass, true, 48},  // still above its peak, which decayed to 0.975
      {silence, false, 36},
      {silence, false, 27},
      {loudAboveCutoff, false, 20.25f},  // a new peak, but not a bass bin
      {quietBass, false, 15.1875f},
      {loudBass, true, 48},  // bin 1's peak has decayed to 0.975^5
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    // The cutoff of 2 makes bins 0 and 1 the bass, which is why a new peak in bin 2 gives no beat.
    detectBeats(beats, steps[i].frame, 2);
    EXPECT_EQ(beats.beat, steps[i].beat) << "step " << i;
    EXPECT_FLOAT_EQ(beats.pulse, steps[i].pulse) << "step " << i;
  }
  EXPECT_FLOAT_EQ(beats.peaks[1], 1.0f);
  EXPECT_FLOAT_EQ(beats.peaks[2], 0.975f * 0.975f);  // set to 1 on step 4, decayed since
}

TEST(CameraPath, JumpOffsetsIncludingDegenerateTimeUnits) {
  struct Case {
    float time;
    int32_t unit;
    int32_t expected;
  };
  // Expected values are 652345 / (k + 2302) + k x 10983, where k is time / (unit + 1) truncated
  // toward zero. Time 754 over 251 gives k = 3, so 652345 / 2305 + 3 x 10983 = 283 + 32949 =
  // 33232. A quotient too large for an int is held at INT32_MAX, and the sum wraps modulo 2^32.
  const Case cases[] = {
      {0, 250, 652345 / 2302},
      {754, 250, 652345 / 2305 + 3 * 10983},
      {-600, 250, 652345 / 2300 - 2 * 10983},
      {1e9f, 0, 768624128},                      // 10983 x 10^9 wraps in 32 bits
      {5000, -1, 652345 / 2302},                 // a unit of 0: the path never jumps
      {2302, -2, -2302 * 10983},                 // k = -2302: that quotient is 0
      {3e38f, 250, static_cast<int32_t>(static_cast<uint32_t>(652345 / (int64_t{INT32_MAX} + 2302) +
                                                              10983 * int64_t{INT32_MAX}))},
  };
  for (const Case& c : cases) EXPECT_EQ(pathJump(c.time, c.unit), c.expected) << c.time << " / " << c.unit + 1;
}

TEST(CrossFade, TwoNeighbouringPicturesMixedByThePhaseAtTheBrightness) {
  // Equal red, green and blue let one comparison of the packed pixel check all three channels.
  const auto grey = [](uint32_t level) { return Picture(PictureTexels, level * 0x010101u); };
  const std::vector<Picture> pictures = {grey(200), grey(100), grey(40)};
  Periods periods{};
  periods[4] = 10;
  struct Case {
    const char* what;
    int32_t brightness, morphSpeed;
    uint32_t level;
  };
  // Each picture spans 512 units of phase: 600 is picture 1 with fraction 88, hence the weights
  // 424 and 88. The weights add up to 2^9 and brightness 64 is 2^6, so the shift by 15 leaves a
  // picture unchanged at brightness 64. The first case gives 83200 x 64 >> 15 = 162; the second
  // gives 280, which the check caps at 255.
  const Case cases[] = {
      // phase = morph x (3 T + R4) x 0.0111 + 3 a, at T = 0.
      {"phase 192: first two, f = 192", 64, 0, (200 * 320 + 100 * 192) * 64 >> 15},
      {"phase 600: second and third, f = 88", 200, 0, (100 * 424 + 40 * 88) * 200 >> 15},
      {"bright: at most 255", 255, 0, 255},
      // -1666.67 + 192: picture trunc(-2.88) = -2 wraps to 1, fraction -1474 wraps to 62.
      {"negative phase stays in range", 64, -15000, (100 * 450 + 40 * 62) * 64 >> 15},
      {"negative brightness is black", -64, 0, 0},
  };
  for (const Case& c : cases) {
    Settings settings;
    // Equal limits make the brightness the case's own number, which also moves the phase: 3 x 64 =
    // 192 and 3 x 200 = 600.
    settings.brightnessMin = settings.brightnessMax = c.brightness;
    settings.morphSpeed = c.morphSpeed;
    // The fill is not grey, so a first or last pixel that was never written fails the comparison.
    Picture blended(PictureTexels, 0x123456);
    crossFade(blended, pictures, 0, periods, settings, 0);
    EXPECT_EQ(blended[0], std::min(c.level, 255u) * 0x010101u) << c.what;
    EXPECT_EQ(blended[PictureTexels - 1], blended[0]) << c.what;
  }
  Settings settings;
  settings.brightnessMin = 20, settings.brightnessMax = 84;
  EXPECT_EQ(brightness(settings, 0), 20);
  EXPECT_EQ(brightness(settings, 48), 68);  // a beat frame
  Picture untouched(PictureTexels, 0x123456);
  crossFade(untouched, {}, 0, periods, settings, 0);
  EXPECT_EQ(untouched[77], 0x123456u) << "no pictures: unchanged";
}

TEST(Shape, NoStarShapeIsARoundTubeOfRadius350) {
  Settings settings;
  settings.morphSpeed = 150;
  settings.starshape = 0;
  ShapeTable shape{};
  // An arbitrary time with a nonzero morph speed: starshape 0 has to flatten the wall whatever the
  // other inputs are.
  buildShape(shape, 1234.5f, Periods{}, settings);
  for (float radius : shape) EXPECT_FLOAT_EQ(radius, 350);
  settings.starshape = 100;
  buildShape(shape, 1234.5f, Periods{}, settings);
  // At starshape 100 the wall must go both below and above 350 yet stay within 450 of it, so a
  // radius down to -100 is accepted.
  const auto [low, high] = std::minmax_element(shape.begin(), shape.end());
  EXPECT_LT(*low, 350);
  EXPECT_GT(*high, 350);
  EXPECT_GE(*low, 350 - 450);
  EXPECT_LE(*high, 350 + 450);
}

}  // namespace
}  // namespace tharn
