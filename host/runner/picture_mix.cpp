#include "picture_mix.h"

#include <algorithm>
#include <cstddef>

namespace runner {

namespace {

// Two bytes of a word side by side in 16-bit lanes: each byte times a weight of at most 256
// stays below 65536, and the two products of a pair of weights summing to 256 add up to at
// most 255 * 256, so no lane carries into the next one.
void mixRow(const uint32_t* from, const uint32_t* onto, uint32_t* to, int width, uint32_t weight) {
  const uint32_t keep = FullMixWeight - weight;
  for (int x = 0; x < width; ++x) {
    const uint32_t a = from[x], b = onto[x];
    const uint32_t low = ((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight) >> 8;
    const uint32_t high = ((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight;
    to[x] = (low & 0x00FF00FFu) | (high & 0xFF00FF00u);
  }
}

}  // namespace

void mixPictures(const uint32_t* from, int fromPitch, const uint32_t* onto, int ontoPitch,
                 uint32_t* to, int toPitch, int width, int height, int weight) {
  const uint32_t w = static_cast<uint32_t>(std::clamp(weight, 0, FullMixWeight));
  for (int y = 0; y < height; ++y)
    mixRow(from + static_cast<ptrdiff_t>(y) * fromPitch, onto + static_cast<ptrdiff_t>(y) * ontoPitch,
           to + static_cast<ptrdiff_t>(y) * toPitch, width, w);
}

}  // namespace runner
