// Audio analysis: the beat detector, the waveform envelopes and the three spectrum bands.
#include <array>
#include <cmath>
#include <cstdlib>

#include "state.h"

namespace wembrook {
namespace {

constexpr int BeatBins = 82;        // bins 0 .. 81 of each channel
// Compared with sums over all the beat bins, averaged over the two channels; such a sum can reach
// 82 x 442 = 36244.
constexpr int64_t BeatLevel = 1100; // average rise per frame that makes a beat
constexpr float BandFall = 5.0f;    // per frame
constexpr int32_t EnvelopeFall = 8; // per frame

// trunc(log10(byte) x 184.07...) for every byte, 0 for 0: 0 .. 442.
const std::array<int32_t, 256>& loudnessTable() {
  static const std::array<int32_t, 256> table = [] {
    std::array<int32_t, 256> t{};
    // Starts at 1 because log10(0) is minus infinity, which has no integer value to convert to.
    // Byte 10 gives 184 and byte 255 gives 442.
    for (int byte = 1; byte < 256; ++byte) t[byte] = static_cast<int32_t>(std::log10(byte) * 184.07354057197227);
    return t;
  }();
  return table;
}

int32_t loudnessSum(const uint8_t* spectrum) {
  const auto& table = loudnessTable();
  int32_t sum = 0;
  for (int bin = 0; bin < BeatBins; ++bin) sum += table[spectrum[bin]];
  return sum;
}

double bandEnergy(const uint8_t* spectrum, int first, int last) {
  int64_t squares = 0;
  for (int bin = first; bin <= last; ++bin) squares += spectrum[bin] * spectrum[bin];
  return std::sqrt(static_cast<double>(squares));
}

// Rises to a higher level at once and falls by a fixed step, with 1 as the floor so it never
// reaches 0. In silence 20 goes to 12, then to 4, which becomes 1. A fall can pass the level: 100
// toward 98 gives 92, and the next frame lifts it back to 98.
void followEnvelope(int32_t& envelope, int32_t level) {
  if (level > envelope)
    envelope = level;
  else if (envelope > level)
    envelope -= EnvelopeFall;
  if (envelope < EnvelopeFall) envelope = 1;
}

}  // namespace

int32_t detectBeat(BeatDetector& d, const FrameData& data) {
  const int32_t left = loudnessSum(data.spectrum[0]), right = loudnessSum(data.spectrum[1]);
  // A channel that did not rise counts with its whole level: 5000 after 4000 adds 1000, but 4000
  // after 5000 adds 4000.
  const int32_t riseLeft = left > d.previousLeft ? left - d.previousLeft : left;
  const int32_t riseRight = right > d.previousRight ? right - d.previousRight : right;
  d.accumulator += (riseLeft + riseRight) >> 1;
  bool beat = false;
  if (right < d.previousRight && left < d.previousLeft) {
    // Both channels fell: judge the rises gathered since they last did.
    const int64_t frames = d.counter > 0 ? d.counter : 1;
    // Needs at least three frames since both channels last fell together. With three frames and
    // 3600 gathered the average is 1200, a beat; the division truncates, so the average must reach
    // 1101.
    beat = d.accumulator / frames > BeatLevel && frames > 2;
    d.counter = 0;
    d.accumulator = 0;
  } else {
    ++d.counter;
  }
  // Stored last, since the rises and the fall test above compare with the previous frame.
  d.previousLeft = left;
  d.previousRight = right;
  return beat ? 255 : 0;
}

void updateEnvelopes(State& state, const FrameData& data) {
  int32_t level[AudioChannels];
  for (int channel = 0; channel < AudioChannels; ++channel) {
    int32_t sum = 0;
    for (int i = 0; i < WaveformSamples; ++i) sum += std::abs(static_cast<int32_t>(data.waveform[channel][i]));
    level[channel] = sum / 128;
  }
  followEnvelope(state.envelopeLeft, level[0]);
  followEnvelope(state.envelopeRight, level[1]);
}

std::array<float, 6> updateBands(State& state, const FrameData& data) {
  // Pairs of left and right: 0 and 1 low, 2 and 3 middle, 4 and 5 high. The loop fills all six, so
  // none is read unset.
  std::array<float, 6> bands;
  for (int channel = 0; channel < AudioChannels; ++channel) {
    const uint8_t* spectrum = data.spectrum[channel];
    bands[0 + channel] = static_cast<float>(bandEnergy(spectrum, 0, 41) * 0.8);
    bands[2 + channel] = static_cast<float>(bandEnergy(spectrum, 42, 83) * 1.7);
    // The added 1 keeps a silent high band at 3.3 instead of 0.
    bands[4 + channel] = static_cast<float>((bandEnergy(spectrum, 84, 169) + 1.0) * 3.3);
  }
  for (int i = 0; i < 6; ++i) {
    // The step is taken off the new value, not the old one: 40 after a stored 50 becomes 35. The
    // stored value is truncated, so a steady 50.7 is compared with 50 and doesn't count as
    // falling.
    if (static_cast<float>(state.previousBands[i]) > bands[i]) bands[i] -= BandFall;
    if (bands[i] < 0.0f) bands[i] = 0.0f;
    state.previousBands[i] = static_cast<int32_t>(bands[i]);
  }
  return bands;
}

}  // namespace wembrook
