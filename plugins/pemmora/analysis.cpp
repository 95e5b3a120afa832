// Analysis: a beat detector on three bands of the left channel and the loudness of both channels.
#include <algorithm>
#include <array>
#include <cmath>

#include "state.h"

namespace pemmora {
namespace {

constexpr double SampleScale = 1.0 / 32768.0;
constexpr double BeatLevel = 0.1;  // sum of the holds of the bands that fired

double largestMagnitude(const std::array<double, Samples>& values) {
  double peak = 0.0;
  for (double v : values) peak = std::max(peak, std::fabs(v));
  return peak;
}

void updateDetector(BandDetector& band, double peak, double dt) {
  // The flag is set against the hold from earlier frames. After the update below the hold is at
  // least as large as a new peak, so the order matters.
  band.flag = peak > band.factor * band.hold;
  if (peak > band.hold)
    band.hold = peak;
  else if (band.hold > band.floor)
    band.hold *= std::pow(band.decayBase, dt);
}

}  // namespace

int32_t sampleNumber(const FrameData& data, int channel, int k) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.waveform[channel]);
  // Two bytes, low one first, form a signed number: 0x00 0x80 gives -32768. Reading them as
  // unsigned keeps the low byte's sign from spilling into the high one.
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * k] | bytes[2 * k + 1] << 8));
}

// Centred average from a running sum; near the ends it divides by the samples really covered, so
// with window 5 output 0 is the mean of samples 0..2. The source is read again behind the output
// position, so the two arrays must not overlap.
void movingAverage(const double* source, int window, double* destination) {
  const int half = window / 2;
  double sum = 0.0;
  for (int i = 0; i - half < Samples; ++i) {
    if (i < Samples) sum += source[i];
    if (i >= window) sum -= source[i - window];
    if (i >= half) {
      const int count = std::min(i + 1, Samples) - std::max(0, i - window + 1);
      destination[i - half] = sum / count;
    }
  }
}

void analyse(State& state, const FrameData& data, double dt) {
  std::array<double, Samples> x, a5, a60;
  for (int k = 0; k < Samples; ++k) x[k] = sampleNumber(data, 0, k) * SampleScale;
  movingAverage(x.data(), 5, a5.data());
  movingAverage(a5.data(), 60, a60.data());

  std::array<double, Samples> high, mid;
  for (int k = 0; k < Samples; ++k) {
    // The three bands, with a60 as the lowest, add up to x again.
    high[k] = x[k] - a5[k];
    mid[k] = a5[k] - a60[k];
  }
  const double peaks[3] = {largestMagnitude(high), largestMagnitude(mid), largestMagnitude(a60)};
  double firedHolds = 0.0;
  for (int b = 0; b < 3; ++b) {
    updateDetector(state.bands[b], peaks[b], dt);
    if (state.bands[b].flag) firedHolds += state.bands[b].hold;
  }
  state.beat = firedHolds > BeatLevel;

  double squares = 0.0;
  for (int channel = 0; channel < AudioChannels; ++channel)
    for (int k = 0; k < Samples; ++k) {
      const double v = sampleNumber(data, channel, k) * SampleScale;
      squares += v * v;
    }
  const double loudness = std::sqrt(squares / (2 * Samples));
  double& maximum = state.loudnessMaximum;
  // The maximum fades before the comparison, so the ratio below never exceeds 1, and the 0.001
  // minimum prevents a division by zero in silence.
  maximum *= std::pow(0.99, dt);
  if (loudness > maximum)
    maximum = loudness;
  else if (maximum < 0.001)
    maximum = 0.001;
  // The power makes smoothing independent of frame rate: two steps of 0.5 s keep 0.387 x 0.387 =
  // 0.15, like one of 1 s.
  const double keep = std::pow(0.15, dt);
  state.relativeLoudness = (1.0 - keep) * (loudness / maximum) + keep * state.relativeLoudness;
}

}  // namespace pemmora
