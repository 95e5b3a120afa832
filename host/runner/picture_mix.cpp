#include "picture_mix.h"

#include <algorithm>
#include <cstddef>

namespace runner {

namespace {

// Byte by byte in 16 bits: a byte times a weight of at most 256 stays below 65536, and the two
// products of a pair of weights summing to 256 add up to at most 255 * 256, so the sum is exact
// in 16 bits, which the compiler turns into eight or sixteen bytes a step.
void mixRow(const uint32_t* from, const uint32_t* onto, uint32_t* to, int width, uint32_t weight) {
  const auto* a = reinterpret_cast<const uint8_t*>(from);
  const auto* b = reinterpret_cast<const uint8_t*>(onto);
  auto* out = reinterpret_cast<uint8_t*>(to);
  const auto keep = static_cast<uint16_t>(FullMixWeight - weight);
  const auto add = static_cast<uint16_t>(weight);
  const size_t bytes = static_cast<size_t>(width) * sizeof(uint32_t);
  for (size_t i = 0; i < bytes; ++i) {
    const auto sum = static_cast<uint16_t>(static_cast<uint16_t>(a[i] * keep) +
                                           static_cast<uint16_t>(b[i] * add));
    out[i] = static_cast<uint8_t>(sum >> 8);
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
