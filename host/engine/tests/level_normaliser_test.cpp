#include "engine/level_normaliser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/audio_source.h"
#include "engine/clip_source.h"
#include "engine/frame_analyzer.h"

namespace {

constexpr uint32_t Channel = 0x51E7;
constexpr double FrameMs = 1000.0 / 30;

std::vector<float> scaled(std::vector<float> samples, double decibels) {
  const float factor = static_cast<float>(std::pow(10.0, decibels / 20.0));
  for (float& sample : samples) sample *= factor;
  return samples;
}

// White noise with the given RMS level in dBFS (uniform, from a fixed-seed generator).
std::vector<float> noise(double seconds, double decibels) {
  std::vector<float> samples(static_cast<size_t>(seconds * engine::SourceSampleRate) * 2);
  const double amplitude = std::pow(10.0, decibels / 20.0) * std::sqrt(3.0);
  uint32_t state = 1;
  for (float& sample : samples) {
    state = state * 214013u + 2531011u;
    sample = static_cast<float>(amplitude * (((state >> 8) & 0xFFFF) / 32767.5 - 1.0));
  }
  return samples;
}

// A sine at `hz` whose RMS level is `decibels` dBFS on both channels.
std::vector<float> sine(double seconds, double hz, double decibels) {
  std::vector<float> samples(static_cast<size_t>(seconds * engine::SourceSampleRate) * 2);
  const double amplitude = std::pow(10.0, decibels / 20.0) * std::sqrt(2.0);
  for (size_t i = 0; i < samples.size() / 2; ++i)
    samples[2 * i] = samples[2 * i + 1] =
        static_cast<float>(amplitude * std::sin(2 * M_PI * hz * i / engine::SourceSampleRate));
  return samples;
}

double rmsDb(const float* stereo, int frames) {
  double sum = 0;
  for (int i = 0; i < 2 * frames; ++i) sum += double{stereo[i]} * stereo[i];
  return 10 * std::log10(sum / (2.0 * frames) + 1e-30);
}

// Plays a clip through the engine's channel table at 30 frames per second, as a render does.
class Playback {
 public:
  explicit Playback(std::vector<float> samples, uint32_t channel = Channel)
      : clip_(std::move(samples)), channel_(channel) {
    engine::registerChannel(channel_, &clip_);
  }
  ~Playback() { engine::registerChannel(channel_, nullptr); }

  // The window of video frame `index` as the engine hands it to the analyser.
  std::vector<float> frame(int index) {
    const double ms = index * FrameMs;
    clip_.setTime(ms);
    std::vector<float> window(2 * WaveformSamples);
    engine::channelSamples(channel_, static_cast<uint32_t>(std::llround(ms)), window.data(),
                           WaveformSamples);
    return window;
  }
  // The same window as the clip holds it.
  std::vector<float> original(int index) {
    clip_.setTime(index * FrameMs);
    std::vector<float> window(2 * WaveformSamples);
    clip_.latestSamples(window.data(), WaveformSamples);
    return window;
  }

 private:
  engine::ClipSource clip_;
  uint32_t channel_;
};

class LevelNormalisation : public ::testing::Test {
 protected:
  void TearDown() override { engine::setLevelNormalisation(true); }
};

TEST(LevelGain, RaisesOnlyUpToTheLimitAndNothingBelowTheFloor) {
  struct Case {
    float levelDb, gainDb;
  };
  for (const Case c : {Case{0, 0}, Case{engine::TargetLevelDb + 3, 0}, Case{engine::TargetLevelDb, 0},
                       Case{engine::TargetLevelDb - 10, 10}, Case{-50, 36}, Case{-62, 36},
                       Case{-65, 18}, Case{-68, 0}, Case{-70, 0}, Case{-100, 0}}) {
    EXPECT_NEAR(engine::normalisingGainDb(c.levelDb), c.gainDb, 1e-4) << c.levelDb << " dBFS";
  }
}

TEST_F(LevelNormalisation, LoudMusicPassesSampleForSample) {
  // The demo music 6 dB louder measures above the target from 5 s to 17 s (its intro and the
  // break after are quieter, and raised).
  Playback loud(scaled(engine::makeDemoMusic(), 6));
  for (int i = 0; i < 17 * 30; ++i) {
    const auto window = loud.frame(i);
    if (i < 5 * 30) continue;
    ASSERT_EQ(window, loud.original(i)) << "frame " << i;
  }
}

TEST_F(LevelNormalisation, MusicTwentyAndThirtyDecibelsQuieterComesBackToItsLevel) {
  const auto music = engine::makeDemoMusic();
  Playback full(music, Channel);
  Playback minus20(scaled(music, -20), Channel + 1);
  Playback minus30(scaled(music, -30), Channel + 2);
  engine::FrameAnalyzer analyzer;
  double sum[3] = {};
  for (int i = 0; i < 600; ++i) {
    Playback* playbacks[3] = {&full, &minus20, &minus30};
    for (int p = 0; p < 3; ++p) {
      const auto window = playbacks[p]->frame(i);
      if (i < 150) continue;  // five seconds to settle
      FrameData frame{};
      analyzer.analyse(window.data(), RequireSpectrum, frame);
      for (int c = 0; c < 2; ++c)
        for (int bin = 0; bin < SpectrumBins; ++bin) sum[p] += frame.spectrum[c][bin];
    }
  }
  EXPECT_GT(sum[1], 0.85 * sum[0]);
  EXPECT_GT(sum[2], 0.85 * sum[0]);
  EXPECT_LT(sum[2], 1.15 * sum[0]) << "raised to the level, not beyond";
}

TEST_F(LevelNormalisation, SilenceAndANoiseFloorStayQuiet) {
  struct Case {
    const char* name;
    std::vector<float> samples;
  };
  const Case cases[] = {{"silence", std::vector<float>(10 * 2 * engine::SourceSampleRate, 0.0f)},
                        {"-70 dBFS noise", noise(10, -70)},
                        {"music, then -70 dBFS noise",
                         [] {
                           auto samples = engine::makeDemoMusic();
                           samples.resize(5 * 2 * engine::SourceSampleRate);
                           const auto floor = noise(10, -70);
                           samples.insert(samples.end(), floor.begin(), floor.end());
                           return samples;
                         }()}};
  engine::FrameAnalyzer analyzer;
  for (const Case& c : cases) {
    Playback playback(c.samples);
    const int first = c.samples.size() > 10 * 2 * engine::SourceSampleRate ? 10 * 30 : 0;
    for (int i = 0; i < first + 300; ++i) {
      const auto window = playback.frame(i);
      if (i < first) continue;  // the music and the seconds after it
      FrameData frame{};
      analyzer.analyse(window.data(), RequireWaveform | RequireSpectrum, frame);
      for (int ch = 0; ch < 2; ++ch) {
        ASSERT_LE(*std::max_element(frame.spectrum[ch], frame.spectrum[ch] + SpectrumBins), 2)
            << c.name << ", frame " << i;
        for (int s = 0; s < WaveformSamples; ++s)
          ASSERT_LE(std::abs(frame.waveform[ch][s]), 2) << c.name << ", frame " << i;
      }
    }
  }
}

TEST_F(LevelNormalisation, AQuietSongAfterALoudOneComesAliveWithinSecondsAndBack) {
  auto samples = sine(10, 1000, -12);
  const auto quiet = sine(10, 1000, -42);
  samples.insert(samples.end(), quiet.begin(), quiet.end());
  const auto loudAgain = sine(5, 1000, -12);
  samples.insert(samples.end(), loudAgain.begin(), loudAgain.end());
  Playback playback(samples);
  double quietAfter4s = 0, loudAfter1s = 0;
  for (int i = 0; i < 25 * 30; ++i) {
    const auto window = playback.frame(i);
    if (i == 14 * 30) quietAfter4s = rmsDb(window.data(), WaveformSamples);
    if (i == 21 * 30) loudAfter1s = rmsDb(window.data(), WaveformSamples);
  }
  EXPECT_GT(quietAfter4s, -12 - 6) << "4 s into a song 30 dB quieter";
  EXPECT_LT(loudAfter1s, -12 + 3) << "1 s into a loud song after the quiet one";
}

// A bass note with a kick every half second: after normalisation the kicks stand out of the
// music around them as much as before.
TEST_F(LevelNormalisation, BeatsStillStandOut) {
  auto samples = sine(12, 80, -45);
  const auto kick = sine(12, 60, -33);
  const int period = engine::SourceSampleRate / 2, length = engine::SourceSampleRate / 10;
  for (size_t i = 0; i < samples.size() / 2; ++i)
    if (static_cast<int>(i % period) < length) {
      samples[2 * i] += kick[2 * i];
      samples[2 * i + 1] += kick[2 * i + 1];
    }
  Playback playback(samples);
  double kickDb[2] = {}, betweenDb[2] = {};  // as played, as it came
  int kicks = 0, between = 0;
  for (int i = 0; i < 12 * 30; ++i) {
    const auto window = playback.frame(i);
    if (i < 6 * 30) continue;
    const auto original = playback.original(i);
    // The frame's newest sample is at i * FrameMs: its window lies inside a kick or between kicks.
    const double position = std::fmod(i * FrameMs / 1000.0, 0.5);
    const bool inKick = position > 0.012 && position < 0.1;
    if (!inKick && position < 0.112) continue;
    (inKick ? kickDb : betweenDb)[0] += rmsDb(window.data(), WaveformSamples);
    (inKick ? kickDb : betweenDb)[1] += rmsDb(original.data(), WaveformSamples);
    ++(inKick ? kicks : between);
  }
  ASSERT_GT(kicks, 10);
  ASSERT_GT(between, 10);
  const double played = kickDb[0] / kicks - betweenDb[0] / between;
  const double came = kickDb[1] / kicks - betweenDb[1] / between;
  EXPECT_GT(came, 10) << "the signal's own kicks";
  EXPECT_GT(played, came - 1) << "a kick stands out of the music around it as before";
  EXPECT_GT(betweenDb[0] / between, betweenDb[1] / between + 20) << "the music is raised";
}

// Loud music after a stretch of silence: the measure starts low, but no frame is blown out
// while it catches up.
TEST_F(LevelNormalisation, MusicAfterSilenceIsNotBlownOut) {
  auto samples = std::vector<float>(3 * 2 * engine::SourceSampleRate, 0.0f);
  const auto loud = sine(3, 1000, -10);
  samples.insert(samples.end(), loud.begin(), loud.end());
  Playback playback(samples);
  for (int i = 0; i < 6 * 30; ++i) {
    const auto window = playback.frame(i);
    EXPECT_LE(rmsDb(window.data(), WaveformSamples), engine::TargetLevelDb + engine::HeadroomDb + 0.1)
        << "frame " << i;
  }
}

TEST_F(LevelNormalisation, EachStreamHasItsOwnMeasureAndANewStreamStartsAfresh) {
  const auto quiet = sine(4, 1000, -40);
  Playback loud(sine(4, 1000, -6), Channel);
  {
    Playback other(quiet, Channel + 1);
    for (int i = 1; i < 60; ++i) {
      EXPECT_NEAR(rmsDb(loud.frame(i).data(), WaveformSamples), -6, 0.5) << "frame " << i;
      EXPECT_NEAR(rmsDb(other.frame(i).data(), WaveformSamples), engine::TargetLevelDb, 1)
          << "frame " << i << ": the loud channel's measure is not this one's";
    }
  }
  // The loud channel's number now names a quiet stream: its first frame is raised at once.
  engine::ClipSource replacement(quiet);
  engine::registerChannel(Channel, &replacement);
  replacement.setTime(3000);
  std::vector<float> window(2 * WaveformSamples);
  engine::channelSamples(Channel, 3000, window.data(), WaveformSamples);
  EXPECT_NEAR(rmsDb(window.data(), WaveformSamples), engine::TargetLevelDb, 1);
}

TEST_F(LevelNormalisation, TheMeasureGoesBackToItsStartWhenTheClockGoesBack) {
  // Quiet, then loud: the measure is up at the loud level. A clock from 0 again is a new render:
  // its quiet start is raised at once, not left at the loud measure's gain of 0 dB.
  auto samples = sine(3, 1000, -40);
  const auto loud = sine(3, 1000, -6);
  samples.insert(samples.end(), loud.begin(), loud.end());
  engine::ClipSource clip(samples);
  engine::registerChannel(Channel, &clip);
  std::vector<float> window(2 * WaveformSamples);
  for (int i = 0; i < 180; ++i) {
    clip.setTime(i * FrameMs);
    engine::channelSamples(Channel, static_cast<uint32_t>(std::llround(i * FrameMs)), window.data(),
                           WaveformSamples);
  }
  clip.setTime(1000);
  engine::channelSamples(Channel, 1000, window.data(), WaveformSamples);
  EXPECT_NEAR(rmsDb(window.data(), WaveformSamples), engine::TargetLevelDb, 1);
  engine::registerChannel(Channel, nullptr);
}

TEST_F(LevelNormalisation, TurnedOffTheAudioIsAsItCame) {
  engine::setLevelNormalisation(false);
  Playback quiet(scaled(engine::makeDemoMusic(), -30));
  for (int i = 0; i < 200; ++i) ASSERT_EQ(quiet.frame(i), quiet.original(i)) << "frame " << i;
}

TEST_F(LevelNormalisation, SameAudioAndClockGiveTheSameBytes) {
  const auto music = scaled(engine::makeDemoMusic(), -25);
  std::vector<std::vector<float>> runs[2];
  for (auto& run : runs) {
    Playback playback(music);
    for (int i = 0; i < 300; ++i) run.push_back(playback.frame(i));
  }
  EXPECT_EQ(runs[0], runs[1]);
}

}  // namespace
