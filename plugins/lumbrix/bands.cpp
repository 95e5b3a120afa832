// The music's part: eight band ratios that jump to 1 on a new peak and sink by a tenth per frame,
// and three colour phases that turn with bands 5, 6 and 7.
#include "state.h"

namespace lumbrix {
namespace {
constexpr double PeakDecay = 0.01;   // per frame
constexpr double RatioDecay = 0.1;   // per frame
constexpr int BinsPerBand = 8;
}  // namespace

void updateBands(State& state, const FrameData& frame) {
  for (int band = 0; band < Bands; ++band) {
    float& peak = state.peak[band];
    float& ratio = state.parameters.p[band];
    peak = static_cast<float>(peak * (1 - PeakDecay));
    ratio = static_cast<float>(ratio * (1 - RatioDecay));
    int32_t sum = 0;  // 0..4080
    for (int channel = 0; channel < AudioChannels; ++channel)
      for (int bin = band * BinsPerBand; bin < (band + 1) * BinsPerBand; ++bin)
        sum += frame.spectrum[channel][bin];
    const auto level = static_cast<float>(sum);
    if (level > peak) peak = level;
    // A peak that has decayed to 0 leaves the ratio as it is (0 / 0 has no value).
    if (peak > 0.0f) {
      const float r = level / peak;
      if (r > ratio) ratio = r;
    }
  }
}

void advanceColourPhases(Parameters& parameters) {
  auto& p = parameters.p;
  p[8] = static_cast<float>(p[8] + p[5] * 0.1);
  p[9] = static_cast<float>(p[9] + p[6] * 0.1);
  p[10] = static_cast<float>(p[10] + p[7] * 0.1);
}

}  // namespace lumbrix
