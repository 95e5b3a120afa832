// The wave step and the shading table of the refraction.
#include "water.h"

namespace dunmarra {

namespace {

// Interior cells 1 .. W - 2 of one row; the rows never overlap, so the compiler may take the
// cells several at a time.
[[gnu::always_inline]] inline void waveRow(const int32_t* __restrict above, const int32_t* __restrict middle,
                                           const int32_t* __restrict below, int32_t* __restrict out, int32_t W) {
  for (int32_t x = 1; x < W - 1; ++x) {
    // All heights within HeightLimit: the sum of four is at most 2^30.
    const int32_t t = ((middle[x - 1] + middle[x + 1] + above[x] + below[x]) >> 1) - out[x];
    out[x] = limitHeight(t - (t >> 3));  // a little damping: the water calms when left alone
  }
}

void waveRowPortable(const int32_t* above, const int32_t* middle, const int32_t* below, int32_t* out, int32_t W) {
  waveRow(above, middle, below, out, W);
}

[[gnu::target("avx2")]] void waveRowAvx2(const int32_t* above, const int32_t* middle, const int32_t* below,
                                         int32_t* out, int32_t W) {
  waveRow(above, middle, below, out, W);
}

}  // namespace

void waveStepRow(Grid<int32_t>& heightA, const Grid<int32_t>& heightB, int32_t y) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  (avx2 ? waveRowAvx2 : waveRowPortable)(heightB.row(y - 1), heightB.row(y), heightB.row(y + 1), heightA.row(y),
                                         heightA.width);
}

void waveStep(Grid<int32_t>& heightA, const Grid<int32_t>& heightB, int threads) {
  const int32_t W = heightA.width, H = heightA.height;
  if (W < 3 || H < 3) return;
  platform::forEachRowBand(H - 2, threads, MinimumBandRows, [&](int first, int end) {
    for (int32_t y = first + 1; y < end + 1; ++y) waveStepRow(heightA, heightB, y);
  });
}

ShadedColours shadeColours(std::span<const uint32_t> colours, const ShadeTable& shade) {
  ShadedColours shaded(ShadeRows);
  for (int a = 0; a < ShadeRows; ++a) {
    const auto& row = shade[a];
    // Entries beyond the given colours keep the zero they were created with, so such an index
    // shades to 0.
    for (size_t i = 0; i < colours.size() && i < 256; ++i) {
      const uint32_t c = colours[i];
      shaded[a][i] = uint32_t{row[c & 0xFF]} | uint32_t{row[c >> 8 & 0xFF]} << 8 |
                     uint32_t{row[c >> 16 & 0xFF]} << 16 | uint32_t{row[c >> 24]} << 24;
    }
  }
  return shaded;
}

}  // namespace dunmarra
