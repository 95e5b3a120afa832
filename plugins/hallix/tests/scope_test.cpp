#include <gtest/gtest.h>

#include <cstring>

#include "scope.h"
#include "platform/runtime_random.h"
#include "plugin_harness.h"

namespace hallix {
namespace {

using testing_support::Picture;

constexpr Rgb Line{250, 255, 250};
constexpr Rgb Fill{37, 223, 32};
constexpr uint32_t LinePixel = 0xFFFAFFFA;
constexpr uint32_t FillPixel = 0xFF25DF20;
constexpr uint32_t Background = 0x00000000;

Canvas canvasOf(Picture& picture) {
  return {picture.pixels(), picture.width(), picture.height(), picture.pitch()};
}

// The column of one trace, as a string: 'L' line, 'F' fill, '.' untouched; rows from 0.
std::string column(const Picture& picture, int x) {
  std::string result;
  for (int y = 0; y < picture.height(); ++y) {
    const uint32_t pixel = picture.at(x, y);
    result += pixel == LinePixel ? 'L' : pixel == FillPixel ? 'F' : pixel == Background ? '.' : '?';
  }
  return result;
}

TEST(HallixTrace, SampleBytesReadUnsignedSwingAboutTheBaseLine) {
  // D = 160: row = q + D below the line for bytes 0..127, q - D above it for 128..255.
  struct Case {
    int8_t sample;
    int leftRow;
  };
  const Case cases[] = {
      {0, 160}, {1, 161}, {-1, 158},  // byte 255: q = 318
      {127, 318}, {-128, 0},          // byte 127: q = 158; byte 128: q = 160
      {64, 240}, {-64, 80},
  };
  for (const Case& c : cases) {
    Picture picture(1, 480, 3);
    int8_t waveform[WaveformSamples] = {};
    waveform[0] = c.sample;
    drawTrace(canvasOf(picture), waveform, 160, 0, {Line, Fill, false});
    EXPECT_EQ(picture.at(0, c.leftRow), LinePixel) << "sample " << int(c.sample);
    EXPECT_EQ(column(picture, 0).find('L'), static_cast<size_t>(c.leftRow));

    Picture right(1, 480, 3);
    drawTrace(canvasOf(right), waveform, 160, 160, {Line, Fill, false});
    EXPECT_EQ(right.at(0, c.leftRow + 160), LinePixel) << "right, sample " << int(c.sample);
    EXPECT_TRUE(picture.outsideUntouched() && right.outsideUntouched());
  }
}

TEST(HallixTrace, FillRunsFromTheBaseLineToThePoint) {
  // H = 9: D = 3, rows 0..8; the left base line is row 3, the right one row 6.
  struct Case {
    int8_t sample;
    int32_t offset;
    const char* column;
  };
  const Case cases[] = {
      {0, 0, "...L....."},     // on the line: nothing to fill
      {85, 0, "...FL...."},    // q = 1: row 4, filled from row 3
      {127, 0, "...FFL..."},   // q = 2: row 5
      {-1, 0, "..L......"},    // q = 5: row 2; its fill row 2 lies under the point
      {-128, 0, "LFF......"},  // q = 3: row 0
      {127, 3, "......FFL"},   // the right trace: rows shifted by D
      {-128, 3, "...LFF..."},
  };
  for (const Case& c : cases) {
    Picture picture(2, 9, 2);
    int8_t waveform[WaveformSamples] = {};
    waveform[0] = waveform[1] = c.sample;
    drawTrace(canvasOf(picture), waveform, 3, c.offset, {Line, Fill, true});
    EXPECT_EQ(column(picture, 0), c.column) << "sample " << int(c.sample) << " offset " << c.offset;
    EXPECT_EQ(column(picture, 1), c.column);
  }
}

TEST(HallixTrace, OnlyTheFirst512ColumnsAndOnlyTheFirstWidthSamples) {
  int8_t waveform[WaveformSamples];
  std::memset(waveform, 85, sizeof waveform);
  Picture wide(600, 9, 601);
  drawTrace(canvasOf(wide), waveform, 3, 0, {Line, Fill, true});
  EXPECT_EQ(column(wide, 511), "...FL....");
  for (int x = 512; x < 600; ++x) ASSERT_EQ(column(wide, x), ".........") << x;
  Picture narrow(7, 9, 10);
  drawTrace(canvasOf(narrow), waveform, 3, 0, {Line, Fill, true});
  EXPECT_EQ(column(narrow, 6), "...FL....");
  EXPECT_TRUE(wide.outsideUntouched() && narrow.outsideUntouched());
}

// The runtime generator as the plug-in sees it, written out here from its definition.
struct Generator {
  uint32_t state = 1;
  uint8_t nextByte() {
    state = state * 214013u + 2531011u;
    return static_cast<uint8_t>((state >> 16) & 0x7FFF);
  }
};

TEST(HallixColourCycle, DriftsFromOneRandomColourToTheNextOver256Frames) {
  platform::srand(1);
  Generator expected;
  ColourCycle cycle;
  cycle.start();
  uint8_t a[3], b[3];
  for (uint8_t& byte : a) byte = expected.nextByte();
  for (uint8_t& byte : b) byte = expected.nextByte();

  const auto mixAt = [&](int k, int phase) { return a[k] + (((b[k] - a[k]) * (phase * 256)) >> 16); };
  for (int phase = 0; phase < 256; ++phase) {
    const Rgb colour = cycle.next();
    ASSERT_EQ(colour.red, mixAt(0, phase)) << "phase " << phase;
    ASSERT_EQ(colour.green, mixAt(1, phase)) << "phase " << phase;
    ASSERT_EQ(colour.blue, mixAt(2, phase)) << "phase " << phase;
  }
  // Frame 257 starts the next drift from the old target with three new draws.
  const Rgb restart = cycle.next();
  EXPECT_EQ(restart.red, b[0]);
  EXPECT_EQ(restart.green, b[1]);
  EXPECT_EQ(restart.blue, b[2]);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(cycle.to[k], expected.nextByte());
}

TEST(HallixColourCycle, FallingComponentsStepDownFromTheFirstFrame) {
  ColourCycle cycle;
  cycle.from[0] = 10, cycle.to[0] = 7;      // (7 - 10) x 256 >> 16 rounds toward minus infinity
  cycle.from[1] = 200, cycle.to[1] = 200;
  cycle.from[2] = 0, cycle.to[2] = 255;
  cycle.phase = 1;
  const Rgb colour = cycle.next();
  EXPECT_EQ(colour.red, 9);
  EXPECT_EQ(colour.green, 200);
  EXPECT_EQ(colour.blue, 0);
  EXPECT_EQ(inverse(colour).red, 246);
}

TEST(HallixCircleTable, StopsShortOfAFullTurn) {
  CircleTable table;
  table.fill();
  EXPECT_FLOAT_EQ(table.CircleSine[0], 0.0f);
  EXPECT_FLOAT_EQ(table.CircleCosine[0], 1.0f);
  // 3.14 rather than pi: half way round the sine is still positive, the last one is short of 0.
  EXPECT_GT(table.CircleSine[256], 0.0015f);
  EXPECT_LT(table.CircleSine[511], -0.013f);
}

TEST(HallixCircleScope, AmplitudeFromTheSampleSteps) {
  struct Case {
    int8_t even, odd;
    int32_t amplitude;
  };
  const Case cases[] = {
      {0, 0, 0},
      {0, 64, 127},     // 511 steps of 64 = 32704 -> 127
      {0, 10, 19},      // 5110 / 256
      {-128, 127, 127}, // capped
      {-3, 3, 11},      // 511 x 6 = 3066 -> 11
  };
  for (const Case& c : cases) {
    int8_t waveform[WaveformSamples];
    for (int i = 0; i < WaveformSamples; ++i) waveform[i] = i % 2 ? c.odd : c.even;
    EXPECT_EQ(circleAmplitude(waveform), c.amplitude) << int(c.even) << "/" << int(c.odd);
  }
}

TEST(HallixCircleScope, SilenceCollapsesOntoTheCentre) {
  CircleTable table;
  table.fill();
  Picture picture(40, 30, 41);
  int8_t silence[WaveformSamples] = {};
  drawCircleScope(canvasOf(picture), table, silence, {10, 15}, {1, 2, 3});
  int written = 0;
  for (const uint32_t pixel : picture.visible()) written += pixel != 0;
  EXPECT_EQ(written, 1);
  EXPECT_EQ(picture.at(10, 15), 0xFF010203u);
}

TEST(HallixCircleScope, RadiusFollowsTheSampleScaledByLoudness) {
  CircleTable table;
  table.fill();
  Picture picture(400, 400);
  int8_t waveform[WaveformSamples];
  for (int i = 0; i < WaveformSamples; ++i) waveform[i] = i % 2 ? 64 : 0;  // amplitude 127
  drawCircleScope(canvasOf(picture), table, waveform, {200, 200}, {255, 0, 0});
  // Point 0: sample 0 gives r = 40, straight down: 40 x 3 x 127 / 128 = 119.06 pixels.
  EXPECT_EQ(picture.at(200, 319), 0xFFFF0000u);
  // Point 1: sample 64 gives r = 62.5 at a small angle to the right.
  EXPECT_EQ(picture.at(static_cast<int>(62.5f * table.CircleSine[1] * (3.0f * 127 / 128) + 200),
                       static_cast<int>(62.5f * table.CircleCosine[1] * (3.0f * 127 / 128) + 200)),
            0xFFFF0000u);
  EXPECT_TRUE(picture.outsideUntouched());
}

TEST(HallixWander, LoopsWithinAHundredPixelsOfTheCentre) {
  EXPECT_EQ(wanderPosition(0, 640, 481).x, 320);
  EXPECT_EQ(wanderPosition(0, 640, 481).y, 240);
  bool moved = false;
  for (uint32_t ms = 0; ms < 60000; ms += 37) {
    const Point p = wanderPosition(ms, 640, 481);
    ASSERT_LE(std::abs(p.x - 320), 100) << ms;
    ASSERT_LE(std::abs(p.y - 240), 100) << ms;
    moved = moved || std::abs(p.x - 320) > 50;
  }
  EXPECT_TRUE(moved);
}

}  // namespace
}  // namespace hallix
