// Beats: a bin's level that passes its decaying peak and 0.6; bass bins make the frame a beat.
#include <algorithm>

#include "state.h"

namespace tharn {

void detectBeats(Beats& beats, const FrameData& frame, int32_t bassCutoff) {
  beats.beat = false;
  for (int i = 0; i < SpectrumBins; ++i) {
    beats.peaks[i] *= 0.975f;
    // Both channels in 0..2, weighted up toward the treble (x 0.5 at bin 0, x 9 at bin 255).
    const float level = static_cast<float>(frame.spectrum[0][i] + frame.spectrum[1][i]) * 0.00390625f *
                        (static_cast<float>(i) * 0.033333335f + 0.5f);
    const float v = std::min(level, 1.0f);
    if (v > beats.peaks[i] && v >= 0.6f) {
      beats.peaks[i] = v;
      if (i < bassCutoff) beats.beat = true;
    }
  }
  beats.pulse = (beats.beat ? 64.0f : beats.pulse) * 0.75f;
}

}  // namespace tharn
