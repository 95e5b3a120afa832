#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/runtime_random.h"
#include "plugin_harness.h"
#include "state.h"

namespace dunmarra {
namespace {

Grid<int32_t> heights(int32_t width, int32_t height, int32_t fill = 0) {
  Grid<int32_t> g;
  g.reset(width, height);
  std::fill(g.cells.begin(), g.cells.end(), fill);
  return g;
}

// Every spectrum byte of both channels set to `level`.
FrameData spectrum(uint8_t level) {
  FrameData frame = testing_support::silentFrame();
  std::memset(frame.spectrum, level, sizeof frame.spectrum);
  return frame;
}

TEST(DunmarraDrops, CountGrowsWithLoudnessAndAreaAndIsBoundedOnlyWhereItsProductOverflows) {
  struct Case {
    int32_t width, height;
    uint32_t sum;
    int64_t toneDownOff, toneDownOn;
  };
  const Case cases[] = {
      {64, 48, 0, 0, 0},
      // S >> 6 = 100: t = 307200 x 100 >> 15 = 937, n = (937^2 >> 5) / 3 = 9145, a third with ToneDown.
      {640, 480, 6400, 9145, 3048},
      {40, 30, 124950, 52, 17},
      // Loud beats: more drops than cells. t = 307200 x 1538 >> 15 = 14419.
      {640, 480, 98432, 2165403, 721801},
      {1920, 1080, 12800, 1668482, 556160},
      // The largest product that fits: 2073600 x 1035 = 2146176000, t = 65496, t x t above 2^31.
      {1920, 1080, 66240, 44684646, 14894882},
      // One step louder the product passes 2^31 - 1 and is held there: t = 65535.
      {1920, 1080, 66304, 44737877, 14912625},
      {1920, 1080, 124950, 44737877, 14912625},
      {3840, 2160, 30000, 44737877, 14912625},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dropCount(c.width, c.height, c.sum, false), c.toneDownOff) << c.width << "x" << c.height << " S " << c.sum;
    EXPECT_EQ(dropCount(c.width, c.height, c.sum, true), c.toneDownOn) << c.width << "x" << c.height << " S " << c.sum;
  }
}

// 40 x 30 with every byte at 255: S = 124950, 52 drops (17 with ToneDown) of depth -31237
// (-15618 with ToneDown) at x = r1 / 1092 + 5, y = r2 / 1638 + 5.
TEST(DunmarraDrops, PositionsFromTwoDrawsEach) {
  for (const bool toneDown : {false, true}) {
    Grid<int32_t> height = heights(40, 30, 1);
    Grid<int32_t> expected = heights(40, 30, 1);
    platform::srand(77);
    uint32_t draws = 77;
    const auto draw = [&draws] {
      draws = draws * 214013u + 2531011u;
      return static_cast<int32_t>(draws >> 16 & 0x7FFF);
    };
    const int drops = toneDown ? 17 : 52;
    const int32_t depth = toneDown ? -15618 : -31237;
    for (int i = 0; i < drops; ++i) {
      const int32_t r1 = draw(), r2 = draw();
      expected.at(r1 / 1092 + 5, r2 / 1638 + 5) = depth;
    }
    dropRandomly(height, spectrum(255), toneDown);
    EXPECT_EQ(height.cells, expected.cells) << "ToneDown " << toneDown;
    EXPECT_EQ(platform::rand(), draw()) << "two draws per drop, no more";
  }
}

TEST(DunmarraDrops, SilenceAndSmallOrWidePicturesDropSafely) {
  Grid<int32_t> quiet = heights(100, 100, 3);
  dropRandomly(quiet, testing_support::silentFrame(), true);
  EXPECT_EQ(quiet.cells, heights(100, 100, 3).cells);
  // Up to 10 pixels: no drops at all. Wide: many positions past the right edge are skipped.
  for (const auto& [w, h] : {std::pair{10, 400}, std::pair{400, 10}, std::pair{16, 16}, std::pair{1920, 11}}) {
    Grid<int32_t> height = heights(w, h);
    dropRandomly(height, spectrum(255), false);
    const bool none = std::all_of(height.cells.begin(), height.cells.end(), [](int32_t v) { return v == 0; });
    EXPECT_EQ(none, w <= 10 || h <= 10) << w << "x" << h;
  }
}

// 640 x 480: the first flyer frame is at angle 0.03, X = trunc(sin 0.03 cos 0.0243 x 213 + 320)
// = 326 and Y = trunc(cos 0.03 sin 0.015 x 160 + 240) = 242; its mirror is (314, 238).
TEST(DunmarraFlyer, DipsAtItsPathAndTheMirrorPoint) {
  auto state = std::make_unique<State>();
  state->heightA = heights(640, 480, 7);
  FrameData frame = testing_support::silentFrame();
  frame.spectrum[0][0] = frame.spectrum[0][1] = 255;  // u = (510 >> 3) - 20 = 43
  frame.spectrum[1][0] = frame.spectrum[1][1] = 100;  // v = (200 >> 3) - 20 = 5
  state->settings.toneDown = 0;
  flyFlyer(*state, frame);
  EXPECT_DOUBLE_EQ(state->flyerAngle, 0.03);
  EXPECT_EQ(state->flyerCountdown, 6);  // (43 + 5) / 8
  const Grid<int32_t>& h = state->heightA;
  EXPECT_EQ(h.at(326, 242), -43000);
  EXPECT_EQ(h.at(327, 242), -34400);
  EXPECT_EQ(h.at(326, 241), -34400);
  EXPECT_EQ(h.at(325, 243), -30100);
  EXPECT_EQ(h.at(314, 238), -5000);
  EXPECT_EQ(h.at(314, 239), -4000);
  EXPECT_EQ(h.at(315, 237), -3500);
  EXPECT_EQ(h.at(328, 242), 7);
  int changed = 0;
  for (const int32_t v : h.cells) changed += v != 7;
  EXPECT_EQ(changed, 18);

  // The next six frames only count down (the angle still turns); the seventh dips again.
  for (int frame6 = 0; frame6 < 6; ++frame6) flyFlyer(*state, testing_support::silentFrame());
  EXPECT_EQ(state->flyerCountdown, 0);
  EXPECT_NEAR(state->flyerAngle, 0.21, 1e-12);
  state->settings.toneDown = 1;
  state->heightA = heights(640, 480, 7);
  flyFlyer(*state, frame);
  changed = 0;
  for (const int32_t v : state->heightA.cells) changed += v != 7;
  EXPECT_EQ(changed, 10) << "ToneDown: the centre and four neighbours of each dip";
  EXPECT_EQ(*std::min_element(state->heightA.cells.begin(), state->heightA.cells.end()), -400 * 43);
}

TEST(DunmarraFlyer, SilenceSetsTheDipCellsToZeroEveryFrame) {
  auto state = std::make_unique<State>();
  state->heightA = heights(64, 48, 9);
  for (int frame = 0; frame < 3; ++frame) {
    flyFlyer(*state, testing_support::silentFrame());
    EXPECT_EQ(state->flyerCountdown, 0);
  }
  int zeros = 0;
  for (const int32_t v : state->heightA.cells) zeros += v == 0;
  EXPECT_GE(zeros, 10);
  // Pictures too small for the dip's neighbours (or its mirror point) are dipped where they can be.
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{3, 1}}) {
    state->heightA = heights(w, h, 9);
    state->settings.toneDown = 0;
    flyFlyer(*state, testing_support::silentFrame());
  }
}

TEST(DunmarraTrace, AddsFiftyBetweenTracePointsInsideTheSideColumns) {
  // 1024 wide: trace points two columns apart on row 4; each segment visits the column between.
  Grid<int32_t> height = heights(1024, 8);
  traceWaveform(height, testing_support::silentFrame());
  for (int32_t x = 0; x < 1024; ++x) EXPECT_EQ(height.at(x, 4), x % 2 == 1 && x <= 1021 ? 50 : 0) << x;
  // Up to 512 wide, points of a flat trace are neighbours: there is nothing between them.
  Grid<int32_t> narrow = heights(300, 8);
  traceWaveform(narrow, testing_support::silentFrame());
  EXPECT_TRUE(std::all_of(narrow.cells.begin(), narrow.cells.end(), [](int32_t v) { return v == 0; }));

  // A steep trace, 512 wide: points alternate between rows 0 and 29 column by column, so each
  // segment visits rows 1..28 of its first column. Column 0 is left out, and additions pile up.
  Grid<int32_t> steep = heights(512, 30);
  FrameData loud = testing_support::silentFrame();
  for (int i = 0; i < WaveformSamples; ++i) loud.waveform[0][i] = loud.waveform[1][i] = i % 2 ? 127 : -128;
  traceWaveform(steep, loud);
  traceWaveform(steep, loud);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 512; ++x)
      ASSERT_EQ(steep.at(x, y), x >= 1 && x <= 510 && y >= 1 && y <= 28 ? 100 : 0) << x << "," << y;

  // Heights near their limit stop there.
  Grid<int32_t> high = heights(1024, 8, HeightLimit - 20);
  traceWaveform(high, testing_support::silentFrame());
  EXPECT_EQ(high.at(1, 4), HeightLimit);
  EXPECT_EQ(high.at(2, 4), HeightLimit - 20);
}

}  // namespace
}  // namespace dunmarra
