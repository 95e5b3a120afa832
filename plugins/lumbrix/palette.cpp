// The palette: each colour channel climbs with the entry index along its own cosine ripple,
// lifted by a band ratio and turned by a colour phase.
#include <algorithm>
#include <cmath>

#include "state.h"

namespace lumbrix {
namespace {

constexpr int RampEntries = 1024;  // entries 1024..2047 repeat entry 1023

// Channel value of entry i, 0..255. frequency in radians per entry.
int32_t channel(int i, double h, float lift, double frequency, float phase) {
  const double value =
      i * h * (100.0 * lift - 127.5 * std::cos(frequency * i + phase) + 127.5) * 0.001953125;
  return std::min(255, static_cast<int32_t>(value));
}

}  // namespace

void buildPalette(const Parameters& parameters, Palette& palette) {
  const auto& p = parameters.p;
  const double h = 2.0 * p[6] + 1.0;
  for (int i = 0; i < RampEntries; ++i) {
    const int32_t red = channel(i, h, p[0], 0.0125, p[8]);
    const int32_t green = channel(i, h, p[3], 0.013333333333333334, p[9]);
    const int32_t blue = channel(i, h, p[7], 0.014285714285714285, p[10]);
    palette[i] = static_cast<uint32_t>(red << 16 | green << 8 | blue);
  }
  std::fill(palette.begin() + RampEntries, palette.end(), palette[RampEntries - 1]);
}

}  // namespace lumbrix
