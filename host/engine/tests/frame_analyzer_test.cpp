#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/after_effect.h"
#include "engine/frame_analyzer.h"

namespace {

std::vector<float> stereoSine(double bin, double amplitude, double rightAmplitude = 0) {
  std::vector<float> samples(2 * WaveformSamples);
  for (int i = 0; i < WaveformSamples; ++i) {
    const double s = std::sin(2 * M_PI * bin * i / double(WaveformSamples));
    samples[2 * i] = static_cast<float>(amplitude * s);
    samples[2 * i + 1] = static_cast<float>(rightAmplitude * s);
  }
  return samples;
}

TEST(FrameAnalyzer, SilenceGivesZeroEverywhere) {
  engine::FrameAnalyzer analyzer;
  FrameData frame{};
  const std::vector<float> silence(2 * WaveformSamples, 0.0f);
  analyzer.analyse(silence.data(), RequireWaveform | RequireSpectrum, frame);
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < WaveformSamples; ++i) ASSERT_EQ(frame.waveform[c][i], 0);
    for (int i = 0; i < SpectrumBins; ++i) ASSERT_EQ(frame.spectrum[c][i], 0);
  }
}

TEST(FrameAnalyzer, FullScaleSinePeaksAtItsBinPerChannel) {
  for (int bin : {1, 8, 100, 255}) {
    engine::FrameAnalyzer analyzer;
    FrameData frame{};
    const auto samples = stereoSine(bin, 1.0, 0.25);
    analyzer.analyse(samples.data(), RequireWaveform | RequireSpectrum, frame);
    EXPECT_EQ(frame.spectrum[0][bin], 255) << "bin " << bin;
    // A quarter of full scale: 255 * 0.25^0.7.
    EXPECT_NEAR(frame.spectrum[1][bin], 97, 1) << "bin " << bin;
    // Hann leakage reaches the neighbours only; bins far away stay at (almost) nothing.
    for (int other = 0; other < SpectrumBins; ++other) {
      if (std::abs(other - bin) > 2) {
        ASSERT_LE(frame.spectrum[0][other], 3) << bin << "/" << other;
      }
    }
    int8_t low = 0, high = 0;
    for (int i = 0; i < WaveformSamples; ++i) {
      low = std::min(low, frame.waveform[0][i]);
      high = std::max(high, frame.waveform[0][i]);
    }
    EXPECT_EQ(high, 127);
    EXPECT_LE(low, -126);
  }
}

TEST(FrameAnalyzer, FillsOnlyWhatThePluginAsksFor) {
  engine::FrameAnalyzer analyzer;
  const auto samples = stereoSine(8, 1.0, 1.0);
  FrameData frame{};
  analyzer.analyse(samples.data(), RequireSpectrum, frame);
  EXPECT_EQ(frame.spectrum[0][8], 255);
  for (int i = 0; i < WaveformSamples; ++i) ASSERT_EQ(frame.waveform[0][i], 0);
  analyzer.analyse(samples.data(), RequireWaveform, frame);
  EXPECT_EQ(frame.spectrum[0][8], 0);
  EXPECT_EQ(frame.waveform[0][16], 127);
}

TEST(FrameAnalyzer, ByteConversionsClampAndRound) {
  EXPECT_EQ(engine::waveformByte(1.5f), 127);
  EXPECT_EQ(engine::waveformByte(-1.0f), -128);
  EXPECT_EQ(engine::waveformByte(0.0f), 0);
  EXPECT_EQ(engine::waveformByte(NAN), 0);
  EXPECT_EQ(engine::spectrumByte(4.0f), 255);
  EXPECT_EQ(engine::spectrumByte(0.0f), 0);
  EXPECT_EQ(engine::spectrumByte(NAN), 0);
}

TEST(AfterEffect, EveryByteFadesToZero) {
  struct Case {
    uint32_t before, after;
  };
  const Case cases[] = {{0xFFFFFFFF, 0xEFEFEFEF}, {0x10203040, 0x0F1E2D3C},
                        {0x01010101, 0x00000000}, {0x00000000, 0x00000000},
                        {0x800F0001, 0x780E0000}};
  for (const auto& c : cases) EXPECT_EQ(engine::fadePixel(c.before), c.after) << std::hex << c.before;
  uint32_t pixel = 0xFFFFFFFF;
  int frames = 0;
  while (pixel && frames < 1000) pixel = engine::fadePixel(pixel), ++frames;
  EXPECT_LT(frames, 100) << "white is gone within about three seconds";
}

}  // namespace
