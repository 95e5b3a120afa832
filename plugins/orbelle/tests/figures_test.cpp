// Colours, loudness trackers, figure positions and the drawing primitives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>

#include "platform/runtime_random.h"
#include "test_support.h"

namespace orbelle {
namespace {

using testing_fixtures::EngineWithPicture;

TEST(Colours, BlendColourPerChannelWithFloor) {
  struct Case {
    uint32_t a, b;
    int32_t t;
    uint32_t expected;
  };
  // t counts in 256ths of the way from a to b, and each channel is floored separately. For t = -1
  // the step is -255 / 256, which floors to -1 and reads as 0xFF in eight bits.
  const Case cases[] = {
      {0x000000, 0xFFFFFF, 0, 0x000000},     {0x000000, 0xFFFFFF, 256, 0xFFFFFF},
      {0x000000, 0xFFFFFF, -1, 0xFFFFFF},    {0x000000, 0xFFFFFF, 128, 0x7F7F7F},
      {0xFF0000, 0x00FF00, 128, 0x7F7F00},   // a falling channel rounds down: 255 - 128
      {0x0030E0, 0x00E030, 25, 0x0041CE},    // green 48 + 17.19 -> 65, blue 224 - 17.19 -> 206
      {0x102030, 0x102030, 200, 0x102030},   {0x000001, 0x000000, 1, 0x000000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(blendColour(c.a, c.b, c.t), c.expected) << std::hex << c.a << " " << c.b << " " << std::dec << c.t;
}

// Converting an out-of-range or NaN double to int is undefined in C++, so a plain cast could not
// be relied on for the last three results.
TEST(Colours, TruncationSaturatesAndNaNIsZero) {
  EXPECT_EQ(truncated(2.9), 2);
  EXPECT_EQ(truncated(-2.9), -2);
  EXPECT_EQ(truncated(1e30), 2147483647);
  EXPECT_EQ(truncated(-1e30), -2147483647 - 1);
  EXPECT_EQ(truncated(std::nan("")), 0);
}

TEST(LevelTracker, GainFollowsTheAverage) {
  LevelTracker tracker;
  tracker.update(256, 0.5f);  // level 256 x 1 / 512 = 0.5; average stays 0.5; gain 1
  EXPECT_FLOAT_EQ(tracker.level, 0.5f);
  EXPECT_FLOAT_EQ(tracker.average, 0.5f);
  EXPECT_FLOAT_EQ(tracker.gain, 1.0f);
  tracker.update(2000, 0.5f);  // capped at 1: average (99 x 0.5 + 1) / 100
  EXPECT_FLOAT_EQ(tracker.level, 1.0f);
  EXPECT_FLOAT_EQ(tracker.average, 0.505f);
  // A steady input v settles where average = v x (target / average) / 512, that is at
  // sqrt(v x target / 512): 0.25 for v = 64 and target 0.5.
  for (int i = 0; i < 5000; ++i) tracker.update(64, 0.5f);
  // At 0.25 the gain is 0.5 / 0.25 = 2 and the level is 64 x 2 / 512 = 0.25, so the average stops
  // moving. Each update shifts it by only a hundredth of the difference, hence the many updates to
  // get there from 0.505.
  EXPECT_NEAR(tracker.average, 0.25f, 0.001f);
  EXPECT_NEAR(tracker.gain, 2.0f, 0.01f);
}

// The line routine as the text gives it, stepping pixel by pixel.
std::set<std::pair<int64_t, int64_t>> referenceLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  std::set<std::pair<int64_t, int64_t>> pixels;
  int64_t x = x0, y = y0;
  const int64_t sx = x1 < x0 ? -1 : 1, sy = y1 < y0 ? -1 : 1;
  // Widened before subtracting, since the difference of two 32-bit coordinates can overflow 32
  // bits.
  const int64_t dx = std::llabs(int64_t{x1} - x0), dy = std::llabs(int64_t{y1} - y0);
  if (dx < dy) {
    // y moves at every step and e decides when x follows. For (0,0) -> (1,3), e runs -1, 1, -3, -1
    // and the pixels are (0,0), (0,1), (1,2), (1,3): the start plus dy more.
    int64_t e = 2 * dx - dy;
    pixels.insert({x, y});
    y += sy;
    for (int64_t i = 0; i < dy; ++i) {
      // A tie (e = 0) stays in the column, so direction matters: (0,0) -> (1,2) passes through
      // (0,1), but (1,2) -> (0,0) passes through (1,1).
      if (e >= 1) {
        x += sx;
        e += 2 * (dx - dy);
      } else {
        e += 2 * dx;
      }
      pixels.insert({x, y});
      y += sy;
    }
  } else {
    // Exact diagonals come here too: e starts at dx and gains 0, so both axes move at every step.
    // With equal end points the loop does not run and one pixel remains.
    int64_t e = 2 * dy - dx;
    pixels.insert({x, y});
    x += sx;
    for (int64_t i = 0; i < dx; ++i) {
      if (e >= 1) {
        y += sy;
        e += 2 * (dy - dx);
      } else {
        e += 2 * dy;
      }
      pixels.insert({x, y});
      x += sx;
    }
  }
  return pixels;
}

TEST(DrawLine, SamePixelsAsTheStepByStepRoutineAlsoFarOutside) {
  EngineWithPicture t(40, 30);
  t.engine.width = 40;
  t.engine.height = 30;
  t.engine.pixels = t.pixels.data();
  t.engine.pitch = t.pitch;
  platform::srand(5);
  for (int trial = 0; trial < 400; ++trial) {
    // Range 80 gives -20 .. 59, partly off the 40 x 30 picture; range 4000 gives -1000 .. 2999,
    // mostly far outside it.
    const auto coordinate = [](int range) { return platform::rand() % range - range / 4; };
    const int range = trial < 300 ? 80 : 4000;
    // Separate declarators are evaluated left to right, so the seed fixes which draw becomes which
    // coordinate. Calls placed directly in an argument list would have no fixed order.
    const int32_t x0 = coordinate(range), y0 = coordinate(range), x1 = coordinate(range),
                  y1 = coordinate(range);
    std::fill(t.pixels.begin(), t.pixels.end(), 0);
    t.engine.DrawLine(x0, y0, x1, y1, 0xFFFFFF);
    const auto reference = referenceLine(x0, y0, x1, y1);
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 40; ++x)
        ASSERT_EQ(t.at(x, y) != 0, reference.count({x, y}) > 0)
            << "line " << x0 << "," << y0 << " -> " << x1 << "," << y1 << " at " << x << "," << y;
  }
  // End points at the 32-bit limits finish at once and draw only what lies inside.
  std::fill(t.pixels.begin(), t.pixels.end(), 0);
  // The second line is 2^32 - 1 pixels long on each axis, too many for the reference to step
  // through, so only the presence of lit pixels is checked. The first line starts inside the
  // picture, at (20, 15).
  t.engine.DrawLine(20, 15, 2147483647, -2147483647 - 1, 0xFFFFFF);
  t.engine.DrawLine(-2147483647 - 1, 2147483647, 2147483647, -2147483647 - 1, 0xFFFFFF);
  EXPECT_GT(t.lit(), 0);
}

TEST(DrawFigure, CentreMarkAndPointsAtTheFigurePosition) {
  EngineWithPicture t(100, 80);
  t.engine.width = 100;
  t.engine.height = 80;
  t.engine.pixels = t.pixels.data();
  t.engine.pitch = t.pitch;
  // Scale 0: every point falls on the centre; hw = 49, hh = 39; x = 0.5 -> column 73.
  drawFigure(t.engine, 1, 3, 2, 50, 100, 80, {0.5f, 0.0f, false, 0x00FF00, 0x0000FF, 0.0f});
  EXPECT_NE(t.at(73, 39), 0xFFFFFFu) << "the points cover the mark's centre";
  for (const auto& [x, y] : {std::pair{71, 37}, {75, 41}, {72, 40}, {74, 38}}) EXPECT_EQ(t.at(x, y), 0xFFFFFFu);
  // The mark is a diagonal cross: its centre and two pixels along each of four arms. The 50 points
  // add nothing to the count because they all land on that centre.
  EXPECT_EQ(t.lit(), 9);
  // Positions beyond 0.9 are drawn at 0.9: column trunc(49 x 1.9) = 93.
  drawFigure(t.engine, 1, 1, 1, 0, 100, 80, {5.0f, -5.0f, false, 0, 0, 0.0f});
  // The row is trunc(39 x 0.1) = 3, so this is the lower right tip of the mark around (93, 3).
  EXPECT_EQ(t.at(95, 5), 0xFFFFFFu);
}

TEST(DrawFigure, PointCountsAndShapes) {
  EngineWithPicture t(200, 200);
  t.engine.width = 200;
  t.engine.height = 200;
  t.engine.pixels = t.pixels.data();
  t.engine.pitch = t.pitch;
  t.engine.stereo = 0;
  // Clears the picture first, so the count belongs to this figure alone. The picture stays in
  // place afterwards, and the t.at checks below read what the latest call drew.
  const auto litFor = [&](int32_t shape, int32_t points, int32_t pointType) {
    std::fill(t.pixels.begin(), t.pixels.end(), 0);
    t.engine.pointType = pointType;
    drawFigure(t.engine, shape, 3, 4, points, 200, 200, {0, 0, false, 0xFF0000, 0x00FF00, 0.9f});
    return t.lit();
  };
  EXPECT_EQ(litFor(1, 0, 1), 9) << "count 0: the centre mark and the point at t = 0 on it";
  EXPECT_EQ(t.at(99, 99), 0x00FF00u) << "the point at radius 0 has the inner colour";
  EXPECT_EQ(litFor(1, -5, 1), 9) << "a negative count draws the same";
  EXPECT_EQ(t.at(99, 99), 0x00FF00u);
  EXPECT_EQ(litFor(9, 500, 1), 9) << "an unknown shape puts every point on the centre";
  EXPECT_EQ(litFor(-1, 500, 1), 9);
  EXPECT_EQ(litFor(1, 500, 8), 9) << "an unknown point type draws no point";
  // White here is the bare mark; a drawn point would have covered it with the inner colour, as
  // above.
  EXPECT_EQ(t.at(99, 99), 0xFFFFFFu);
  for (int32_t shape = 1; shape <= 4; ++shape) EXPECT_GT(litFor(shape, 500, 1), 200) << shape;
  EXPECT_GT(litFor(1, 500, 4), litFor(1, 500, 1));
  // A huge count cannot stall the loop: it is bounded by the count.
  EXPECT_GT(litFor(1, MaxPointsLimit, 1), 200);
}

TEST(DrawRing, SpokesRimAndMarksStayInsideForAnyScaleOrPosition) {
  EngineWithPicture t(120, 100);
  t.engine.width = 120;
  t.engine.height = 100;
  t.engine.pixels = t.pixels.data();
  t.engine.pitch = t.pitch;
  // The marks take this colour, while the spokes and rim take the colour passed to drawRing.
  t.engine.centre.inner = 0x0000FF;
  drawRing(t.engine, 4, 0.0f, 0.0f, 0xFF0000, 0.5f, 120, 100);
  // hw = 59, hh = 49: a diamond with spokes, first corner (59, 73), second about (88, 49).
  EXPECT_EQ(t.at(57, 47), 0x0000FFu) << "the centre gets a mark";
  EXPECT_EQ(t.at(57, 75), 0x0000FFu) << "corners get marks";
  EXPECT_EQ(t.at(61, 75), 0x0000FFu);
  EXPECT_EQ(t.at(59, 60), 0xFF0000u) << "a spoke";
  // The rim falls 24 rows over 29 columns from (59, 73) to (88, 49); 14 columns along it is about
  // 11.6 rows up, which is row 61.
  EXPECT_EQ(t.at(73, 61), 0xFF0000u) << "the rim";
  // Corner distances such as 49 x 1e9 do not fit in 32 bits, and NaN has no integer value at all.
  // These calls have no expectation of their own; they only have to return.
  for (const float scale : {1e9f, -1e9f, std::nanf("")})
    drawRing(t.engine, 255, 0.3f, 0.2f, 0x00FF00, scale, 120, 100);
  drawRing(t.engine, 7, 1e20f, -1e20f, 0x00FF00, 2.0f, 120, 100);
}

TEST(PositionMotion, EveryType) {
  EngineWithPicture t(100, 60);
  t.engine.width = 100;
  t.engine.height = 60;
  t.engine.rotation = 0.5f;
  t.engine.frameCounter = 20;
  // 30 drives types 6, 11 and 13, 10 drives types 7, 12 and 14, and 40 is the divisor for both.
  const FrameLevels levels{0.5f, 30, 10, 40};
  const float s = std::sin(0.5f), c = std::cos(0.5f);
  struct Case {
    int32_t type;
    float expected;
  };
  // Types 11 and 12 scale the base position, while 13 and 14 add the swing to it: type 6 gives 30
  // x 0.5 x 0.4 x 2 / 40 = 0.3. Types 15 and -3 are outside the handled range and return the base
  // unchanged.
  const Case cases[] = {
      {0, 0.4f},   {1, 0.4f * s}, {2, 0.4f * c},
      {6, 30 * 0.5f * 0.4f * 2 / 40},          {7, 10 * 0.5f * 0.4f * 2 / 40},
      {8, (2.0f * 40 - 100) / 100},            {9, (2.0f * 20 - 60) / 60},  // 140 mod 100, 140 mod 60
      {10, 0.4f},  {11, s * 30 * 0.5f * 0.4f * 2 / 40}, {12, c * 10 * 0.5f * 0.4f * 2 / 40},
      {13, 0.4f + s * 30 * 0.5f * 2 / 40},     {14, 0.4f + c * 10 * 0.5f * 2 / 40},
      {15, 0.4f},  {-3, 0.4f},
  };
  for (const Case& k : cases)
    EXPECT_FLOAT_EQ(positionMotion(t.engine, 0.4f, k.type, 0.1f, levels), k.expected) << k.type;
  for (int i = 0; i < 200; ++i) {
    const float random = positionMotion(t.engine, 0.4f, 3, 0, levels);
    EXPECT_TRUE(random >= 0 && random <= 0.4f);
    const float share = positionMotion(t.engine, 0.4f, 4, 0, levels);
    EXPECT_TRUE(share >= -0.4f && share <= 0.4f);
    // Here the fourth argument is where the walk stands: 0.85 plus or minus 0.4 spans 0.45 ..
    // 1.25, cut off at 0.9. The small slack allows for float rounding at the lower end.
    const float walk = positionMotion(t.engine, 0.4f, 5, 0.85f, levels);
    EXPECT_TRUE(walk >= 0.45f - 1e-6f && walk <= 0.9f) << "a random walk limited to 0.9";
  }
}

TEST(FrameStep, SilentFrameDrawsTwoFiguresAtTheDefaultPositions) {
  EngineWithPicture t(200, 100);
  t.render(testing_fixtures::silence());
  EXPECT_EQ(t.engine.leftPeak, 1);
  EXPECT_EQ(t.engine.rightPeak, 1);
  EXPECT_EQ(t.engine.previousLeftBin, 1);
  // Base positions -0.4 and 0.4 with no motion: centre marks at columns trunc(99 x 0.6) and
  // trunc(99 x 1.4), row 49.
  EXPECT_EQ(t.at(59, 49) != 0, true);
  EXPECT_EQ(t.at(138, 49) != 0, true);
  // The upper left tips of the two marks, two pixels up and left of each centre, where no point of
  // the figure hides the white.
  EXPECT_EQ(t.at(57, 47), 0xFFFFFFu);
  EXPECT_EQ(t.at(136, 47), 0xFFFFFFu);
}

TEST(FrameStep, StereoAndCentreChannelCombinations) {
  // Pictures from the same audio for settings that must draw the same or differently.
  const auto picture = [](int32_t stereo, int32_t centerChannel) {
    // A fresh engine for each picture, so no rotation, counter or level carries over from the
    // previous settings.
    EngineWithPicture t(160, 120);
    t.engine.stereo = stereo;
    t.engine.centerChannel = centerChannel;
    for (int frame = 0; frame < 4; ++frame)
      t.render(testing_fixtures::peaks(5 + frame, 200, 9, 90 + 10 * frame));
    return t.pixels;
  };
  // Each row has 3 words beyond the 160 visible ones. The size must match the whole buffer,
  // because vectors of different lengths compare unequal and the EXPECT_NE checks would then pass
  // for any picture.
  const std::vector<uint32_t> black(static_cast<size_t>(163 * 120), 0);
  EXPECT_EQ(picture(2, 1), picture(2, 2)) << "centre channel 1 and 2 draw the same";
  EXPECT_NE(picture(2, 1), black) << "stereo 2 draws only the centre figure";
  EXPECT_EQ(picture(2, 0), black) << "stereo 2 without a centre figure draws nothing";
  EXPECT_NE(picture(4, 0), black) << "stereo 4: rings";
  EXPECT_NE(picture(5, 0), picture(1, 0)) << "stereo 5 adds rings to the figures";
  EXPECT_NE(picture(0, 0), black);
}

TEST(FrameStep, ShapesCycleEveryModeDelayFramesAndAngleZeroStandsStill) {
  EngineWithPicture t(32, 24);
  t.engine.modeDelay = 3;
  t.engine.angle = 0;
  std::vector<int32_t> shapes;
  for (int frame = 0; frame < 12; ++frame) {
    t.render(testing_fixtures::silence());
    shapes.push_back(t.engine.autoShape);
  }
  // The shape advances on frames 3, 6, 9 and 12, counting from 1, so the first run is one frame
  // short. After 4 it returns to 1, which is also the value the zero delay below has to leave
  // alone.
  EXPECT_EQ(shapes, (std::vector<int32_t>{1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 1}));
  EXPECT_EQ(t.engine.rotation, 0.0f);
  t.engine.modeDelay = 0;  // never changes instead of dividing by zero
  t.render(testing_fixtures::silence());
  EXPECT_EQ(t.engine.autoShape, 1);
}

}  // namespace
}  // namespace orbelle
