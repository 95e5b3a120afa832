#include "engine/level_normaliser.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/audio_source.h"

namespace engine {
namespace {
std::atomic<bool> normalising{true};

float windowLevelDb(const float* stereo, int frames) {
  double sumOfSquares = 0;
  for (int i = 0; i < 2 * frames; ++i) sumOfSquares += double{stereo[i]} * stereo[i];
  const double meanSquare = sumOfSquares / (2.0 * frames);
  if (!(meanSquare > 0)) return QuietestLevelDb;
  return std::max(static_cast<float>(10.0 * std::log10(meanSquare)), QuietestLevelDb);
}

}  // namespace

void setLevelNormalisation(bool on) { normalising.store(on); }
bool levelNormalisation() { return normalising.load(); }

float normalisingGainDb(float levelDb) {
  const float wanted = std::clamp(TargetLevelDb - levelDb, 0.0f, MaxGainDb);
  const float aboveFloor =
      std::clamp((levelDb - FloorZeroGainDb) / (FloorFullGainDb - FloorZeroGainDb), 0.0f, 1.0f);
  return wanted * aboveFloor;
}

void LevelNormaliser::process(float* stereo, int frames, int64_t elapsedFrames) {
  if (frames <= 0) return;
  const float windowDb = windowLevelDb(stereo, frames);
  if (!primed_) {
    levelDb_ = windowDb;
    primed_ = true;
    gainDb_ = normalisingGainDb(levelDb_);
  } else {
    // The window gets the gain of the music before it, so that a beat is not turned down by
    // its own loudness; the measure then takes the window in.
    gainDb_ = normalisingGainDb(levelDb_);
    if (elapsedFrames > 0) {
      const float seconds = static_cast<float>(elapsedFrames) / SourceSampleRate;
      const float constant = windowDb > levelDb_ ? RiseSeconds : FallSeconds;
      levelDb_ += (windowDb - levelDb_) * (1.0f - std::exp(-seconds / constant));
    }
  }
  // Music that starts after silence finds the measure low: it is not raised past the target's
  // headroom while the measure catches up.
  gainDb_ = std::min(gainDb_, std::max(0.0f, TargetLevelDb + HeadroomDb - windowDb));
  // 0 dB leaves every sample exactly as it came.
  if (gainDb_ <= 0.0f) return;
  const float gain = std::pow(10.0f, gainDb_ / 20.0f);
  for (int i = 0; i < 2 * frames; ++i) stereo[i] *= gain;
}

}  // namespace engine
