#pragma once
// The per-pixel mix of two pictures for a cross-fade.
#include <cstdint>

namespace runner {

// Full weight of the second picture.
inline constexpr int FullMixWeight = 256;

// to = (from * (256 - weight) + onto * weight) / 256 for each byte of each 0x00RRGGBB word,
// rounded down, weight clamped to 0..256. Exact at both ends: weight 0 gives `from` bit for bit,
// 256 gives `onto`; and symmetric: mixing (a, b, w) gives what (b, a, 256 - w) gives. `to` may
// be `from` or `onto`. Pitches in words.
void mixPictures(const uint32_t* from, int fromPitch, const uint32_t* onto, int ontoPitch,
                 uint32_t* to, int toPitch, int width, int height, int weight);

}  // namespace runner
