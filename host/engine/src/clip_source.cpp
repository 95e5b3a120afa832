/*
 * Plays a clip from memory by time and moves audio between files and float samples through
 * libsndfile. Loading turns a file into interleaved stereo at SourceSampleRate, the same rate
 * latestSamples uses to convert milliseconds into a frame index and writeWavFile puts in its
 * header.
 */
#include "engine/clip_source.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace engine {

void ClipSource::latestSamples(float* interleaved, int frames) {
  // The window ends just before the current time. At 0 ms, 512 frames cover -512 to -1, all
  // outside the clip and therefore silent.
  const int64_t end = static_cast<int64_t>(std::floor(timeMs_ * SourceSampleRate / 1000.0));
  const int64_t begin = end - frames;
  for (int i = 0; i < frames; ++i) {
    const int64_t frame = begin + i;
    const bool inside = frame >= 0 && frame < frameCount();
    interleaved[2 * i] = inside ? samples_[2 * frame] : 0.0f;
    interleaved[2 * i + 1] = inside ? samples_[2 * frame + 1] : 0.0f;
  }
}

namespace {

// Linear interpolation is plenty for pictures: the engine looks at 512-sample windows.
std::vector<float> resampleStereo(const std::vector<float>& stereo, int fromRate) {
  if (fromRate == SourceSampleRate) return stereo;
  const int64_t inFrames = static_cast<int64_t>(stereo.size() / 2);
  // Multiplying before dividing keeps the integer result exact up to the final truncation.
  const int64_t outFrames = inFrames * SourceSampleRate / fromRate;
  std::vector<float> out(static_cast<size_t>(outFrames) * 2);
  for (int64_t i = 0; i < outFrames; ++i) {
    const double position = static_cast<double>(i) * fromRate / SourceSampleRate;
    const int64_t left = std::min<int64_t>(static_cast<int64_t>(position), inFrames - 1);
    // The last frame has no right neighbour and is blended with itself. At half the target rate,
    // output 3 sits at position 1.5, the mean of input frames 1 and 2.
    const int64_t right = std::min<int64_t>(left + 1, inFrames - 1);
    const float t = static_cast<float>(position - left);
    for (int c = 0; c < 2; ++c)
      out[2 * i + c] = stereo[2 * left + c] * (1 - t) + stereo[2 * right + c] * t;
  }
  return out;
}

}  // namespace

bool loadAudioFile(const std::string& path, std::vector<float>& samples, std::string& error) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    error = "cannot read audio file \"" + path + "\": " + sf_strerror(nullptr);
    return false;
  }
  if (info.channels < 1 || info.samplerate < 1 || info.frames < 1) {
    sf_close(file);
    error = "audio file \"" + path + "\" holds no samples";
    return false;
  }
  std::vector<float> block(static_cast<size_t>(info.channels) * 4096);
  std::vector<float> stereo;
  // The reservation is capped at 2^26 frames (512 MiB), so a huge frame count in the header cannot
  // demand more up front.
  stereo.reserve(static_cast<size_t>(std::min<sf_count_t>(info.frames, 1 << 26)) * 2);
  sf_count_t got;
  while ((got = sf_readf_float(file, block.data(), 4096)) > 0) {
    for (sf_count_t i = 0; i < got; ++i) {
      const float* frame = &block[static_cast<size_t>(i * info.channels)];
      stereo.push_back(frame[0]);
      // Mono is doubled to both sides; channels beyond the second are dropped.
      stereo.push_back(info.channels > 1 ? frame[1] : frame[0]);
    }
  }
  // Read before closing, which ends the handle. It matters only if nothing was decoded: a file
  // that breaks off midway still loads with what came before.
  const int status = sf_error(file);
  sf_close(file);
  if (stereo.empty()) {
    error = "cannot decode audio file \"" + path + "\": " +
            (status ? sf_error_number(status) : "no samples");
    return false;
  }
  samples = resampleStereo(stereo, info.samplerate);
  return true;
}

bool writeWavFile(const std::string& path, const float* samples, int64_t frames,
                  std::string& error) {
  SF_INFO info{};
  info.samplerate = SourceSampleRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) {
    error = "cannot write \"" + path + "\": " + sf_strerror(nullptr);
    return false;
  }
  // Without clipping, samples beyond full scale would wrap around in the conversion to 16 bits.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const bool ok = sf_writef_float(file, samples, frames) == frames;
  if (!ok) error = "cannot write \"" + path + "\": " + sf_strerror(file);
  sf_close(file);
  return ok;
}

}  // namespace engine
