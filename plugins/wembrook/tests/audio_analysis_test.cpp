#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "plugin_harness.h"
#include "state.h"

namespace {

using testing_support::silentFrame;

// The first `bins` of bins 0 .. 81 of both channels at `level`: a loudness sum of
// bins x trunc(log10(level) x 184.07) per channel.
FrameData beatBins(uint8_t level, int bins = 82) {
  FrameData frame = silentFrame(0);
  for (int channel = 0; channel < AudioChannels; ++channel) std::memset(frame.spectrum[channel], level, bins);
  return frame;
}

TEST(WembrookAudio, BeatsNeedARiseOfThreeFramesOrMoreThatBothChannelsThenLeave) {
  struct Case {
    const char* what;
    int bins;
    std::vector<uint8_t> levels;
    std::vector<int32_t> beats;
  };
  const Case cases[] = {
      // Sums 0, 15088, 30176, 36244, then both fall after four frames: a beat.
      {"a rise over frames", 82, {0, 10, 100, 255, 100}, {0, 0, 0, 0, 255}},
      // A spike that falls the next frame is judged over one frame: never a beat.
      {"single-frame spikes", 82, {255, 10, 255, 100, 255, 10}, {0, 0, 0, 0, 0, 0}},
      // Quiet: 0, 368, 442, 442 gather 884 over four frames, 221 a frame.
      {"quiet", 1, {0, 100, 255, 255, 0}, {0, 0, 0, 0, 0}},
      {"silence", 82, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    wembrook::BeatDetector detector;
    std::vector<int32_t> beats;
    for (uint8_t level : c.levels) beats.push_back(wembrook::detectBeat(detector, beatBins(level, c.bins)));
    EXPECT_EQ(beats, c.beats) << c.what;
  }

  // One channel falling alone does not close the count: the rises keep adding up.
  wembrook::BeatDetector detector;
  FrameData frame = beatBins(10);
  wembrook::detectBeat(detector, frame);                  // counter 1
  frame.spectrum[0][0] = 100;                             // left rises, right stays
  wembrook::detectBeat(detector, frame);                  // counter 2
  frame.spectrum[1][0] = 100;
  frame.spectrum[0][0] = 50;                              // left falls, right rises
  wembrook::detectBeat(detector, frame);                  // counter 3
  EXPECT_EQ(detector.counter, 3);
  EXPECT_EQ(wembrook::detectBeat(detector, beatBins(1)), 255);  // both fall: a beat over 3 frames

  // A steady loud tone adds its whole sum every frame; past 2^31 the count still holds.
  wembrook::BeatDetector steady;
  const FrameData tone = beatBins(255);
  for (int i = 0; i < 60000; ++i) ASSERT_EQ(wembrook::detectBeat(steady, tone), 0);
  EXPECT_GT(steady.accumulator, int64_t{1} << 31);
  EXPECT_EQ(wembrook::detectBeat(steady, beatBins(200)), 255);
  EXPECT_EQ(steady.accumulator, 0);
}

TEST(WembrookAudio, EnvelopesFollowRisesAndFallByEightToOne) {
  auto owned = std::make_unique<wembrook::State>();
  wembrook::State& state = *owned;
  FrameData loud = silentFrame(0);
  std::memset(loud.waveform[0], 64, WaveformSamples);   // 512 x 64 / 128 = 256
  std::memset(loud.waveform[1], 0x80, WaveformSamples); // |-128|: 512
  wembrook::updateEnvelopes(state, silentFrame(0));
  EXPECT_EQ(state.envelopeLeft, 1);  // silence sits at 1
  EXPECT_EQ(state.envelopeRight, 1);
  wembrook::updateEnvelopes(state, loud);
  EXPECT_EQ(state.envelopeLeft, 256);
  EXPECT_EQ(state.envelopeRight, 512);
  for (int i = 0; i < 31; ++i) wembrook::updateEnvelopes(state, silentFrame(0));
  EXPECT_EQ(state.envelopeLeft, 8);  // 256 - 31 x 8
  wembrook::updateEnvelopes(state, silentFrame(0));
  EXPECT_EQ(state.envelopeLeft, 1);  // 0 is below 8
  EXPECT_EQ(state.envelopeRight, 256);
}

TEST(WembrookAudio, BandsFallByAFurtherFiveButNotBelowZero) {
  auto owned = std::make_unique<wembrook::State>();
  wembrook::State& state = *owned;
  FrameData frame = silentFrame(0);
  std::memset(frame.spectrum, 100, sizeof frame.spectrum);
  auto bands = wembrook::updateBands(state, frame);
  EXPECT_NEAR(bands[0], 518.459f, 0.001f);   // sqrt(42 x 100^2) x 0.8
  EXPECT_NEAR(bands[2], 1101.725f, 0.001f);  // x 1.7
  EXPECT_NEAR(bands[4], 3063.60f, 0.01f);    // (sqrt(86 x 100^2) + 1) x 3.3
  EXPECT_EQ(state.previousBands[0], 518);

  std::memset(frame.spectrum, 90, sizeof frame.spectrum);
  bands = wembrook::updateBands(state, frame);
  EXPECT_NEAR(bands[1], 466.613f - 5.0f, 0.001f);  // below last frame's 518: 5 less again

  bands = wembrook::updateBands(state, silentFrame(0));
  EXPECT_EQ(bands[0], 0.0f);
  EXPECT_EQ(bands[4], 0.0f);  // 3.3 - 5, held at 0
  bands = wembrook::updateBands(state, silentFrame(0));
  EXPECT_NEAR(bands[4], 3.3f, 1e-6f);  // the stored 0 is not above 3.3
  EXPECT_EQ(state.previousBands[4], 3);
}

}  // namespace
