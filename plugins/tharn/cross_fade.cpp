// The wall texture: two neighbouring pictures mixed by a running phase, at the beat's brightness.
#include <algorithm>

#include "numbers.h"
#include "state.h"

namespace tharn {

int32_t brightness(const Settings& settings, float pulse) {
  const auto span = static_cast<float>(int64_t{settings.brightnessMax} - settings.brightnessMin);
  return truncated(span * pulse * 0.015625f + static_cast<float>(settings.brightnessMin));
}

void crossFade(Picture& blended, const std::vector<Picture>& pictures, float time, const Periods& periods,
               const Settings& settings, float pulse) {
  if (pictures.empty()) return;
  const int32_t a = brightness(settings, pulse);
  const float phase = static_cast<float>(settings.morphSpeed) * (3 * time + static_cast<float>(periods[4])) *
                          0.0111111114f +
                      static_cast<float>(3 * int64_t{a});
  // A negative phase (a negative morph_speed) still picks pictures in range and a fraction 0..511.
  const auto count = static_cast<int32_t>(pictures.size());
  const int32_t first = wrappedIndex(truncated(phase / 512), count);
  const int32_t second = (first + 1) % count;
  const int64_t f = wrappedIndex(truncated(phase), 512);
  const Picture& from = pictures[static_cast<size_t>(first)];
  const Picture& to = pictures[static_cast<size_t>(second)];
  for (size_t i = 0; i < PictureTexels; ++i) {
    uint32_t texel = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const int64_t mixed = (int64_t{from[i] >> shift & 0xFF} * (512 - f) + int64_t{to[i] >> shift & 0xFF} * f) * a;
      // At most 255; a negative brightness gives black rather than bytes spilling into their
      // neighbours.
      texel |= static_cast<uint32_t>(std::clamp<int64_t>(mixed >> 15, 0, 255)) << shift;
    }
    blended[i] = texel;
  }
}

}  // namespace tharn
