#pragma once
// Audio held in memory and played at a time the caller sets: an audio file, or the built-in
// demo music. The offline renderer moves the time one video frame at a time.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio_source.h"

namespace engine {

class ClipSource : public AudioSource {
 public:
  // samples: interleaved stereo at SourceSampleRate.
  explicit ClipSource(std::vector<float> samples) : samples_(std::move(samples)) {}

  // The newest sample handed out is the one just before `milliseconds`.
  void setTime(double milliseconds) { timeMs_ = milliseconds; }
  void latestSamples(float* interleaved, int frames) override;

  int64_t frameCount() const { return static_cast<int64_t>(samples_.size() / 2); }
  double durationMs() const { return frameCount() * 1000.0 / SourceSampleRate; }
  const std::vector<float>& samples() const { return samples_; }

 private:
  std::vector<float> samples_;
  double timeMs_ = 0;
};

// Decodes an audio file (WAV, FLAC, OGG, MP3, ... whatever libsndfile reads) to stereo at
// SourceSampleRate. On failure returns false with a one-line reason.
bool loadAudioFile(const std::string& path, std::vector<float>& samples, std::string& error);

// Writes interleaved stereo samples at SourceSampleRate as a 16-bit WAV file.
bool writeWavFile(const std::string& path, const float* samples, int64_t frames,
                  std::string& error);

// The built-in demo music: a deterministic piece of DemoMusicSeconds with a kick drum, a bass
// line, chords and hi-hats, so that every effect has something to react to without sound.
inline constexpr int DemoMusicSeconds = 32;
std::vector<float> makeDemoMusic();
// The demo music as a WAV file, for programs and tests that play or read a file.
bool writeDemoMusicFile(const std::string& path, std::string& error);

}  // namespace engine
