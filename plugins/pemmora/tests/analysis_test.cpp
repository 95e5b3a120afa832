#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "plugin_harness.h"
#include "state.h"

namespace {

using testing_support::silentFrame;

// Every 16-bit number of both channels set to `value`.
FrameData constantFrame(int16_t value) {
  FrameData frame = silentFrame(0);
  for (int channel = 0; channel < AudioChannels; ++channel)
    for (int k = 0; k < pemmora::Samples; ++k) {
      frame.waveform[channel][2 * k] = static_cast<int8_t>(value & 0xFF);
      frame.waveform[channel][2 * k + 1] = static_cast<int8_t>(value >> 8 & 0xFF);
    }
  return frame;
}

TEST(PemmoraAnalysis, WaveformBytesPairUpAsLittleEndianSixteenBitNumbers) {
  struct Case {
    uint8_t low, high;
    int32_t number;
  };
  const Case cases[] = {{0x34, 0x12, 0x1234}, {0x00, 0x80, -32768}, {0xFF, 0x7F, 32767},
                        {0xFF, 0xFF, -1},     {0x80, 0x00, 128},    {0x00, 0x00, 0}};
  for (const Case& c : cases) {
    FrameData frame = silentFrame(0);
    frame.waveform[1][2 * 255] = static_cast<int8_t>(c.low);
    frame.waveform[1][2 * 255 + 1] = static_cast<int8_t>(c.high);
    EXPECT_EQ(pemmora::sampleNumber(frame, 1, 255), c.number) << int(c.low) << " " << int(c.high);
    EXPECT_EQ(pemmora::sampleNumber(frame, 0, 255), 0);  // the other channel
  }
}

TEST(PemmoraAnalysis, MovingAverageIsCentredAndCutShortAtBothEnds) {
  std::array<double, 256> ramp, out5, out60;
  for (int k = 0; k < 256; ++k) ramp[k] = k;
  pemmora::movingAverage(ramp.data(), 5, out5.data());
  pemmora::movingAverage(ramp.data(), 60, out60.data());
  // Window 5: samples k - 2 .. k + 2, fewer at the ends.
  EXPECT_DOUBLE_EQ(out5[0], 1.0);    // (0 + 1 + 2) / 3
  EXPECT_DOUBLE_EQ(out5[1], 1.5);    // (0 .. 3) / 4
  EXPECT_DOUBLE_EQ(out5[100], 100.0);
  EXPECT_DOUBLE_EQ(out5[254], 253.5);  // (252 .. 255) / 4
  EXPECT_DOUBLE_EQ(out5[255], 254.0);  // (253 .. 255) / 3
  // Window 60: samples k - 29 .. k + 30.
  EXPECT_DOUBLE_EQ(out60[0], 15.0);    // (0 .. 30) / 31
  EXPECT_DOUBLE_EQ(out60[100], 100.5);
  EXPECT_DOUBLE_EQ(out60[255], 240.5); // (226 .. 255) / 30
}

TEST(PemmoraAnalysis, LowBandBeatFiresOnARiseAndItsHoldDecays) {
  pemmora::State state;
  pemmora::analyse(state, silentFrame(0), 0.1);
  EXPECT_FALSE(state.beat);  // every peak 0: no band beats a hold of 0

  // A constant full-scale signal lies wholly in the low band: its peak 32767 / 32768 beats
  // 1.2 x the hold.
  const FrameData loud = constantFrame(32767);
  pemmora::analyse(state, loud, 0.1);
  EXPECT_TRUE(state.beat);
  EXPECT_TRUE(state.bands[2].flag);
  EXPECT_DOUBLE_EQ(state.bands[2].hold, 32767.0 / 32768.0);

  // The same again is no rise, and a peak that only equals the hold lets it decay (0.1 s).
  pemmora::analyse(state, loud, 0.1);
  EXPECT_FALSE(state.beat);
  // Then silence for 2 s: 0.5^2.1 in all.
  pemmora::analyse(state, silentFrame(0), 2.0);
  EXPECT_NEAR(state.bands[2].hold, 32767.0 / 32768.0 * std::pow(0.5, 2.1), 1e-12);
  // Below 1.2 x the decayed hold no beat, above it one.
  pemmora::analyse(state, constantFrame(9000), 0.0);
  EXPECT_FALSE(state.beat);  // 0.2747 < 1.2 x 0.2333
  pemmora::analyse(state, constantFrame(11000), 0.0);
  EXPECT_TRUE(state.beat);   // 0.3357 > 1.2 x 0.2747
}

TEST(PemmoraAnalysis, MarginsWidenAtSilenceAndNarrowAtFullScale) {
  struct Case {
    int16_t level;
    int32_t width, expectedMargin;
  };
  // 0.2 W at silence, 0.07 W at full loudness.
  const Case cases[] = {{0, 1000, 200}, {32767, 1000, 70}, {0, 1920, 384}, {-32768, 1920, 134}, {0, 4, 0}};
  for (const Case& c : cases) {
    pemmora::State state;
    // Start from the other extreme so that the smoothing has to travel.
    state.relativeLoudness = c.level == 0 ? 1.0 : 0.0;
    const FrameData frame = constantFrame(c.level);
    for (int i = 0; i < 300; ++i) pemmora::analyse(state, frame, 0.1);
    EXPECT_EQ(pemmora::marginWidth(c.width, state.relativeLoudness), c.expectedMargin) << c.level;
  }
}

TEST(PemmoraAnalysis, FrameTimeFromTheCountersLowWordsAtMostATenth) {
  EXPECT_DOUBLE_EQ(pemmora::frameSeconds(0xFFFFFF00u, 0x00000100u, 1'000'000'000u), 512e-9);  // wrapped
  EXPECT_DOUBLE_EQ(pemmora::frameSeconds(1000, 34'001'000, 1'000'000'000u), 0.034);
  EXPECT_DOUBLE_EQ(pemmora::frameSeconds(0, 2'000'000'000u, 1'000'000'000u), 0.1);  // a long pause
  EXPECT_DOUBLE_EQ(pemmora::frameSeconds(5, 5, 1'000'000'000u), 0.0);
}

}  // namespace
