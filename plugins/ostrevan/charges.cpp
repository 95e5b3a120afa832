/*
 * Moves the twelve coloured charges whose field is painted, steering them by sound.
 * initialiseCharges fills the shared State once; after that each frame measures its elapsed time,
 * lets the channel levels follow the waveform, then sets strengths and positions. The order
 * matters, because the levels scale their fall by frameSeconds, and moveCharges reads both
 * frameSeconds and the levels of the same frame.
 */
#include <algorithm>
#include <cmath>

#include "state.h"
#include "platform/runtime_random.h"

namespace ostrevan {
namespace {

constexpr int32_t InitialStrength = 1200;
constexpr int32_t FaintWeight = 32;
constexpr int32_t StrongWeight = 510;
// Scales a generator value (0..32767) to 0..about 4.05.
constexpr float OscillatorScale = 0.000123517792f;
// Full scale of a signed 8-bit sample: 1/128.
constexpr float SampleScale = 0.0078125f;
// Level and strength follow their targets at 3 per second.
constexpr float FollowRate = 3.0f;

// Peak magnitude of the waveform, 0..1.
float waveformPeak(const int8_t (&samples)[WaveformSamples]) {
  // Both start at 0, so silence gives 0. They are int because negating -128 gives 128, which
  // int8_t cannot hold; that sample yields 1.0, while 127 yields about 0.992.
  int minimum = 0, maximum = 0;
  for (int8_t sample : samples) {
    minimum = std::min<int>(minimum, sample);
    maximum = std::max<int>(maximum, sample);
  }
  return static_cast<float>(std::max(-minimum, maximum)) * SampleScale;
}

// A rise is taken at once, a fall closes part of the gap: level 1 with peak 0 over 0.02 s becomes
// 1 - 0.06 = 0.94.
void follow(float& level, float peak, float frameSeconds) {
  if (peak > level)
    level = peak;
  else
    level += (peak - level) * frameSeconds * FollowRate;
}

}  // namespace

void initialiseCharges(State& state) {
  for (int i = 0; i < ChargeCount; ++i) {
    Charge& charge = state.charges[i];
    charge = Charge{0, 0, InitialStrength, FaintWeight, FaintWeight, FaintWeight};
    // Each channel gets two charges of each colour: of the first six, 0 and 3 are blue, 1 and 4
    // green, 2 and 5 red.
    switch (i % 3) {
      case 0: charge.blueWeight = StrongWeight; break;
      case 1: charge.greenWeight = StrongWeight; break;
      default: charge.redWeight = StrongWeight; break;
    }
    ChargeOscillators& oscillators = state.oscillators[i];
    for (int k = 0; k < OscillatorTerms; ++k) {
      oscillators.xPhase[k] = static_cast<float>(platform::rand()) * OscillatorScale;
      oscillators.yPhase[k] = static_cast<float>(platform::rand()) * OscillatorScale;
      oscillators.xFrequency[k] = static_cast<float>(platform::rand()) * OscillatorScale;
      oscillators.yFrequency[k] = static_cast<float>(platform::rand()) * OscillatorScale;
    }
  }
}

void measureFrameTime(State& state, uint32_t milliseconds) {
  // A clock that went backwards (engine restart) starts the measurement over from 0.
  if (milliseconds < state.lastMilliseconds) state.lastMilliseconds = 0;
  const float seconds = static_cast<float>(milliseconds - state.lastMilliseconds) * 0.001f;
  // The cap limits how far charges and levels move in the frame after a long pause.
  state.frameSeconds = std::min(seconds, 1.0f);
  state.lastMilliseconds = milliseconds;
}

void updateLevels(State& state, const FrameData& frame) {
  follow(state.levelLeft, waveformPeak(frame.waveform[0]), state.frameSeconds);
  follow(state.levelRight, waveformPeak(frame.waveform[1]), state.frameSeconds);
}

void moveCharges(State& state, const FrameData& frame, int32_t width, int32_t height) {
  const float frameSeconds = state.frameSeconds;
  for (int i = 0; i < ChargeCount; ++i) {
    const bool left = i < ChargesPerChannel;
    const float level = left ? state.levelLeft : state.levelRight;
    const uint8_t* spectrum = frame.spectrum[left ? 0 : 1];
    const int32_t centreX = left ? width / 4 : width - width / 4;
    const int band = left ? i : i - ChargesPerChannel;

    const uint8_t* bandStart = spectrum + BandBins * band;
    const int peak = *std::max_element(bandStart, bandStart + BandBins);
    // With height 100 and an empty band the target is 70 at level 0 and 500 x 0.7 = 350 at level
    // 1; a bin at 255 raises the second factor to about 6.55.
    const float target = (static_cast<float>(height) + static_cast<float>(4 * height) * level * level) *
                         (0.7f + 0.0229357798f * static_cast<float>(peak));

    Charge& charge = state.charges[i];
    const float strength = static_cast<float>(charge.strength);
    charge.strength = static_cast<int32_t>(strength + (target - strength) * frameSeconds * FollowRate);

    // Swing radius: 0.15 x height per term at full level.
    const float amplitude = 0.15f * static_cast<float>(height) * level;
    ChargeOscillators& oscillators = state.oscillators[i];
    float sx = 0.0f, sy = 0.0f;
    for (int k = 0; k < OscillatorTerms; ++k) {
      // Phases advance in silence too, though an amplitude of 0 then holds the charge at its
      // centre.
      oscillators.xPhase[k] += 2.0f * frameSeconds * oscillators.xFrequency[k];
      oscillators.yPhase[k] += 2.0f * frameSeconds * oscillators.yFrequency[k];
      sx += amplitude * std::sin(oscillators.xPhase[k]);
      sy += amplitude * std::sin(oscillators.yPhase[k]);
    }
    charge.x = centreX + static_cast<int32_t>(sx);
    charge.y = height / 2 + static_cast<int32_t>(sy);
  }
}

}  // namespace ostrevan
