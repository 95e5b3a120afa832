// The wave step and the shading table of the refraction.
#include "water.h"

namespace dunmarra {

void waveStep(Grid<int32_t>& heightA, const Grid<int32_t>& heightB, int threads) {
  const int32_t W = heightA.width, H = heightA.height;
  if (W < 3 || H < 3) return;
  platform::forEachRowBand(H - 2, threads, MinimumBandRows, [&](int first, int end) {
    for (int32_t y = first + 1; y < end + 1; ++y) {
      const int32_t* above = heightB.row(y - 1);
      const int32_t* middle = heightB.row(y);
      const int32_t* below = heightB.row(y + 1);
      int32_t* out = heightA.row(y);
      for (int32_t x = 1; x < W - 1; ++x) {
        // All heights within HeightLimit: the sum of four is at most 2^30.
        const int32_t t = ((middle[x - 1] + middle[x + 1] + above[x] + below[x]) >> 1) - out[x];
        out[x] = limitHeight(t - (t >> 3));  // a little damping: the water calms when left alone
      }
    }
  });
}

ShadedColours shadeColours(std::span<const uint32_t> colours, const ShadeTable& shade) {
  ShadedColours shaded(ShadeRows);
  for (int a = 0; a < ShadeRows; ++a) {
    const auto& row = shade[a];
    for (size_t i = 0; i < colours.size() && i < 256; ++i) {
      const uint32_t c = colours[i];
      shaded[a][i] = uint32_t{row[c & 0xFF]} | uint32_t{row[c >> 8 & 0xFF]} << 8 |
                     uint32_t{row[c >> 16 & 0xFF]} << 16 | uint32_t{row[c >> 24]} << 24;
    }
  }
  return shaded;
}

}  // namespace dunmarra
