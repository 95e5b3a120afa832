/*
 * Checks the clip source, the reading and writing of audio files, and the demo music, all as
 * interleaved stereo floats. The clip test moves the clip's time and reads the samples that end
 * there. The file test works in a temporary folder named after the process and removes it at the
 * end, and the music test measures peaks in short stretches.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/clip_source.h"

namespace fs = std::filesystem;

namespace {

TEST(ClipSource, HandsOutTheSamplesJustBeforeItsTimeAndSilenceOutside) {
  std::vector<float> stereo;
  for (int i = 0; i < 1000; ++i) {
    // Left counts up and right is its negative, so a swapped channel or a shift by one sample
    // shows in the values.
    stereo.push_back(static_cast<float>(i));
    stereo.push_back(static_cast<float>(-i));
  }
  engine::ClipSource clip(stereo);
  float out[8];
  // The time is in milliseconds: ten samples have passed, 0 to 9, so the latest four are 6 to 9.
  clip.setTime(1000.0 * 10 / 44100);  // just after sample 9
  clip.latestSamples(out, 4);
  EXPECT_EQ(std::vector<float>(out, out + 8), (std::vector<float>{6, -6, 7, -7, 8, -8, 9, -9}));
  clip.setTime(0);
  clip.latestSamples(out, 4);
  EXPECT_EQ(std::vector<float>(out, out + 8), std::vector<float>(8, 0.0f));
  clip.setTime(1e9);
  clip.latestSamples(out, 4);
  EXPECT_EQ(std::vector<float>(out, out + 8), std::vector<float>(8, 0.0f));
}

TEST(ClipSource, AudioFilesRoundTripAndBadFilesGiveAReason) {
  const fs::path folder = fs::temp_directory_path() / ("kelvara-clip-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::vector<float> tone(2 * 4410);
  // Dividing by 2 gives both channels of a sample pair the same value.
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(0.01f * static_cast<float>(i / 2));
  std::string error;
  ASSERT_TRUE(engine::writeWavFile((folder / "tone.wav").string(), tone.data(), 4410, error)) << error;
  std::vector<float> back;
  ASSERT_TRUE(engine::loadAudioFile((folder / "tone.wav").string(), back, error)) << error;
  ASSERT_EQ(back.size(), tone.size());
  // The tolerance is two steps of 16-bit audio, 1/32768 each.
  for (size_t i = 0; i < tone.size(); ++i) ASSERT_NEAR(back[i], tone[i], 1.0 / 16384);

  std::ofstream(folder / "garbage.wav") << "RIFF but not really a wave file";
  struct Case {
    fs::path file;
  };
  // The last case is the folder itself, which exists but is no file.
  for (const fs::path& bad : {folder / "missing.ogg", folder / "garbage.wav", folder}) {
    EXPECT_FALSE(engine::loadAudioFile(bad.string(), back, error)) << bad;
    EXPECT_NE(error.find(bad.string()), std::string::npos) << error;
  }
  fs::remove_all(folder);
}

TEST(DemoMusic, IsDeterministicLongEnoughAndHasDrumsAndQuietParts) {
  const auto music = engine::makeDemoMusic();
  EXPECT_EQ(music.size(), static_cast<size_t>(2 * 44100 * engine::DemoMusicSeconds));
  EXPECT_EQ(music, engine::makeDemoMusic());
  auto peakAround = [&](double seconds) {
    float peak = 0;
    const size_t first = static_cast<size_t>(seconds * 44100);
    // 2205 samples are 50 ms, and only the left channel is measured.
    for (size_t i = first; i < first + 2205; ++i) peak = std::max(peak, std::fabs(music[2 * i]));
    return peak;
  };
  EXPECT_LT(peakAround(0.5), 0.4f) << "quiet opening";
  EXPECT_GT(peakAround(8.0), 0.7f) << "a kick on the beat";
  for (float s : music) ASSERT_LE(std::fabs(s), 1.0f);
}

}  // namespace
