// The refraction of the pool floor, eight pixels at a time where the processor has AVX2: the
// slopes, shade rows and sample cells in vector lanes, then the cell's waveform bit, its row's
// pattern, its colour and the shaded colour each gathered.
#include <immintrin.h>

#include "water.h"

namespace dunmarra {
namespace {

// The shaded floor colours as one small table: shade row r, colour c at r x 8 + c.
constexpr int ColourSlots = 8;
static_assert(FloorColours.size() <= ColourSlots && WaveLine == 4 && WaveLine > GroutLight);
using CompactShades = std::array<uint32_t, ShadeRows * ColourSlots>;

CompactShades compactShades(const ShadedColours& shaded) {
  CompactShades table{};
  for (int row = 0; row < ShadeRows; ++row)
    for (size_t c = 0; c < FloorColours.size(); ++c) table[row * ColourSlots + c] = shaded[row][c];
  return table;
}

struct RowInputs {
  const int32_t *above, *middle, *below;
  int32_t y, width, height;
};

[[gnu::target("avx2")]] inline __m256i load(const int32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Interior columns 1 .. until - 1 of one row by eight; returns the first column not done.
[[gnu::target("avx2")]] int32_t refractEights(const RowInputs& row, const Floor& floor, const CompactShades& shades,
                                              uint32_t* out) {
  const int32_t W = row.width, until = W - 1;
  const __m256i lastColumn = _mm256_set1_epi32(W - 1), lastRow = _mm256_set1_epi32(row.height - 1);
  const __m256i width = _mm256_set1_epi32(W), y = _mm256_set1_epi32(row.y), zero = _mm256_setzero_si256();
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const auto* waveform = reinterpret_cast<const int*>(floor.waveformBits());  // bit c of word c >> 5
  const auto* rowStarts = reinterpret_cast<const int*>(floor.rowPatternStarts());
  const auto* patterns = reinterpret_cast<const int*>(floor.patternBytes());
  const auto* shaded = reinterpret_cast<const int*>(shades.data());
  int32_t x = 1;
  for (; x + 8 <= until; x += 8) {
    const __m256i dx = _mm256_sub_epi32(load(row.above + x), load(row.below + x));
    const __m256i dy = _mm256_sub_epi32(load(row.middle + x - 1), load(row.middle + x + 1));
    // Row (s >> 1) with s = clamp((dx + dy + 128) / 4, 0, 63): an arithmetic shift by 3 agrees
    // with the truncated quotient wherever the clamp leaves a value above 0.
    const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(dx, dy), _mm256_set1_epi32(128));
    const __m256i shadeRow = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(sum, 3), zero), _mm256_set1_epi32(31));
    const __m256i column = _mm256_add_epi32(_mm256_set1_epi32(x), lanes);
    const __m256i sx = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(column, dx), zero), lastColumn);
    const __m256i sy = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(y, dy), zero), lastRow);
    const __m256i cell = _mm256_add_epi32(_mm256_mullo_epi32(sy, width), sx);
    const __m256i word = _mm256_i32gather_epi32(waveform, _mm256_srli_epi32(cell, 5), 4);
    const __m256i onLine = _mm256_and_si256(_mm256_srlv_epi32(word, _mm256_and_si256(cell, _mm256_set1_epi32(31))),
                                            _mm256_set1_epi32(1));
    const __m256i start = _mm256_i32gather_epi32(rowStarts, sy, 4);
    const __m256i pattern = _mm256_and_si256(_mm256_i32gather_epi32(patterns, _mm256_add_epi32(start, sx), 1),
                                             _mm256_set1_epi32(0xFF));
    // The waveform line (colour 4) lies over every tile and grout colour (0 .. 3).
    const __m256i colour = _mm256_max_epi32(pattern, _mm256_slli_epi32(onLine, 2));
    const __m256i slot = _mm256_add_epi32(_mm256_slli_epi32(shadeRow, 3), colour);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_i32gather_epi32(shaded, slot, 4));
  }
  return x;
}

bool avx2Available() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}

}  // namespace

void refractFloor(const Grid<int32_t>& height, const Floor& floor, const ShadeTable& shade, uint32_t* pixels,
                  int32_t pitch, int threads, RefractLanes lanes) {
  const int32_t W = height.width, H = height.height;
  // The lanes hold cell numbers in 32 bits.
  const bool eights = (lanes == RefractLanes::Avx2 || (lanes == RefractLanes::Best && avx2Available())) &&
                      int64_t{W} * H <= INT32_MAX;
  if (!eights) {
    refract(height, floor, FloorColours, shade, pixels, pitch, threads);
    return;
  }
  const ShadedColours shaded = shadeColours(FloorColours, shade);
  const CompactShades compact = compactShades(shaded);
  const auto pictureRow = [pixels, pitch](int32_t y) { return pixels + static_cast<ptrdiff_t>(y) * pitch; };
  std::memset(pictureRow(0), 0, sizeof(uint32_t) * W);
  if (H > 1) std::memset(pictureRow(H - 1), 0, sizeof(uint32_t) * W);
  if (H < 3) return;
  platform::forEachRowBand(H - 2, threads, MinimumBandRows, [&](int first, int end) {
    for (int32_t y = first + 1; y < end + 1; ++y) {
      uint32_t* out = pictureRow(y);
      out[0] = 0;
      out[W - 1] = 0;
      const RowInputs row{height.row(y - 1), height.row(y), height.row(y + 1), y, W, H};
      for (int32_t x = refractEights(row, floor, compact, out); x < W - 1; ++x)
        out[x] = refractedPixel(row.above, row.middle, row.below, x, y, W, H, floor, shaded);
    }
  });
}

}  // namespace dunmarra
