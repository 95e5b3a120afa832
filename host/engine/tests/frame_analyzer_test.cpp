/*
 * Checks how stereo float samples become waveform and spectrum bytes, and how the after-effect
 * fades pixels. The analyser tests feed in silence or sines whose whole number of cycles puts the
 * peak on a known bin. The fade of a single pixel is first checked against a table, and then
 * serves as the reference for the passes over a whole picture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/after_effect.h"
#include "engine/frame_analyzer.h"

namespace {

// Fills one analysis window with interleaved samples. A whole-numbered bin completes that many
// cycles in the window, so its ends join without a jump; the right channel is silent unless asked
// for.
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
    // Different levels left and right show that the channels are not mixed or swapped.
    const auto samples = stereoSine(bin, 1.0, 0.25);
    analyzer.analyse(samples.data(), RequireWaveform | RequireSpectrum, frame);
    EXPECT_EQ(frame.spectrum[0][bin], 255) << "bin " << bin;
    // A quarter of full scale: 255 * 0.25^0.7.
    EXPECT_NEAR(frame.spectrum[1][bin], 97, 1) << "bin " << bin;
    // Hann leakage reaches the neighbours only; bins far away stay at (almost) nothing.
    for (int other = 0; other < SpectrumBins; ++other) {
      // The peak and two bins on each side are exempt, since the window spreads the tone there.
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
  // The same frame is used again, so a spectrum of 0 shows that the part not asked for is cleared
  // and not left at the earlier 255.
  analyzer.analyse(samples.data(), RequireWaveform, frame);
  EXPECT_EQ(frame.spectrum[0][8], 0);
  // Eight cycles in 512 samples make 64 samples a cycle, so sample 16 is the first peak.
  EXPECT_EQ(frame.waveform[0][16], 127);
}

TEST(FrameAnalyzer, ByteConversionsClampAndRound) {
  EXPECT_EQ(engine::waveformByte(1.5f), 127);
  EXPECT_EQ(engine::waveformByte(-1.0f), -128);
  EXPECT_EQ(engine::waveformByte(0.0f), 0);
  // NaN fails every ordered comparison, so clamping alone does not settle it; it has to come out
  // as 0.
  EXPECT_EQ(engine::waveformByte(NAN), 0);
  EXPECT_EQ(engine::spectrumByte(4.0f), 255);
  EXPECT_EQ(engine::spectrumByte(0.0f), 0);
  EXPECT_EQ(engine::spectrumByte(NAN), 0);
}

TEST(AfterEffect, EveryByteFadesToZero) {
  struct Case {
    uint32_t before, after;
  };
  // Each byte loses a sixteenth of itself, rounded up, without borrowing from its neighbour: 0x40
  // loses 4 and gives 0x3C, 0x0F loses 1 and gives 0x0E.
  const Case cases[] = {{0xFFFFFFFF, 0xEFEFEFEF}, {0x10203040, 0x0F1E2D3C},
                        {0x01010101, 0x00000000}, {0x00000000, 0x00000000},
                        {0x800F0001, 0x780E0000}};
  for (const auto& c : cases) EXPECT_EQ(engine::fadePixel(c.before), c.after) << std::hex << c.before;
  uint32_t pixel = 0xFFFFFFFF;
  // Rounding up takes at least 1 from a lit byte, so white must reach 0; the limit of 1000 ends
  // the loop if it does not.
  int frames = 0;
  while (pixel && frames < 1000) pixel = engine::fadePixel(pixel), ++frames;
  EXPECT_LT(frames, 100) << "white is gone within about three seconds";
}

// The picture-wide passes (in place, and fused with the copy) give fadePixel for every pixel:
// rows whose width is no multiple of the 16-pixel blocks, black blocks that are skipped, a block
// with one lit pixel at its end, and the gap between rows left alone.
TEST(AfterEffect, PicturePassesFadeEveryPixelOnce) {
  // A width of 37 is two blocks of 16 and 5 single pixels, with a gap of 3 up to the pitch.
  constexpr int Width = 37, Height = 3, Pitch = 40;
  std::vector<uint32_t> picture(Pitch * Height, 0);
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      if (y == 1 && x < 32) continue;  // two black blocks
      // The value depends on both x and y, so a pixel read from the wrong place is noticed.
      picture[y * Pitch + x] = 0x01000000u * (x + 1) + 0x00030507u * (y + 1) + 0xF0u * (x & 1);
    }
    for (int x = Width; x < Pitch; ++x) picture[y * Pitch + x] = 0xDEADBEEF;
  }
  // A single black pixel at the end of a lit block must not get the block skipped.
  picture[0 * Pitch + 15] = 0;
  picture[2 * Pitch + 14] = 0;
  std::vector<uint32_t> lastLit = picture;
  lastLit[1 * Pitch + 31] = 0x00FFFFFF;  // the second black block gets one lit pixel at its end

  for (const auto* start : {&picture, &lastLit}) {
    std::vector<uint32_t> expected = *start;
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) expected[y * Pitch + x] = engine::fadePixel((*start)[y * Pitch + x]);

    std::vector<uint32_t> inPlace = *start;
    engine::fadePicture(inPlace.data(), Pitch, Width, Height);
    EXPECT_EQ(inPlace, expected) << "in place";

    std::vector<uint32_t> source = *start;
    // The filler shows whether the copy writes into the gap between rows.
    std::vector<uint32_t> destination(Pitch * Height, 0x12345678);
    // The destination gets the picture as it was before the fade, while the source is left faded
    // for the next frame.
    engine::presentPicture(source.data(), Pitch, destination.data(), Pitch, Width, Height, true);
    EXPECT_EQ(source, expected) << "fused with the copy";
    for (int y = 0; y < Height; ++y) {
      for (int x = 0; x < Pitch; ++x) {
        const uint32_t want = x < Width ? (*start)[y * Pitch + x] : 0x12345678u;
        ASSERT_EQ(destination[y * Pitch + x], want) << x << "," << y;
      }
    }
  }
}

}  // namespace
