// The refraction of the pool floor, eight pixels at a time where the processor has AVX2: the
// slopes, shade rows and sample cells in vector lanes, then the cell's waveform bit, its row's
// pattern, its colour and the shaded colour each gathered.
#include <immintrin.h>

#include <vector>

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

namespace {

// What a picture row needs beyond the surface: the shaded colours, and whether to go by eights.
struct Refraction {
  ShadedColours shaded;
  CompactShades compact;
  bool eights;
  uint32_t* pixels;
  int32_t pitch;

  Refraction(const ShadeTable& shade, RefractLanes lanes, int32_t W, int32_t H, uint32_t* pixels, int32_t pitch)
      : shaded(shadeColours(FloorColours, shade)),
        compact(compactShades(shaded)),
        // The lanes hold cell numbers in 32 bits.
        eights((lanes == RefractLanes::Avx2 || (lanes == RefractLanes::Best && avx2Available())) &&
               int64_t{W} * H <= INT32_MAX),
        pixels(pixels),
        pitch(pitch) {}

  uint32_t* pictureRow(int32_t y) const { return pixels + static_cast<ptrdiff_t>(y) * pitch; }

  // The top and bottom rows black.
  void blackEdges(int32_t W, int32_t H) const {
    std::memset(pictureRow(0), 0, sizeof(uint32_t) * W);
    if (H > 1) std::memset(pictureRow(H - 1), 0, sizeof(uint32_t) * W);
  }

  // Interior row y, its first and last pixel black.
  void row(const Grid<int32_t>& height, const Floor& floor, int32_t y) const {
    const int32_t W = height.width, H = height.height;
    uint32_t* out = pictureRow(y);
    out[0] = 0;
    out[W - 1] = 0;
    const RowInputs inputs{height.row(y - 1), height.row(y), height.row(y + 1), y, W, H};
    for (int32_t x = eights ? refractEights(inputs, floor, compact, out) : 1; x < W - 1; ++x)
      out[x] = refractedPixel(inputs.above, inputs.middle, inputs.below, x, y, W, H, floor, shaded);
  }
};

}  // namespace

void refractFloor(const Grid<int32_t>& height, const Floor& floor, const ShadeTable& shade, uint32_t* pixels,
                  int32_t pitch, int threads, RefractLanes lanes) {
  const int32_t W = height.width, H = height.height;
  if (lanes == RefractLanes::Plain) {
    refract(height, floor, FloorColours, shade, pixels, pitch, threads);
    return;
  }
  const Refraction refraction(shade, lanes, W, H, pixels, pitch);
  refraction.blackEdges(W, H);
  if (H < 3) return;
  platform::forEachRowBand(H - 2, threads, MinimumBandRows, [&](int first, int end) {
    for (int32_t y = first + 1; y < end + 1; ++y) refraction.row(height, floor, y);
  });
}

void stepAndRefract(Grid<int32_t>& heightA, const Grid<int32_t>& heightB, const Floor& floor, const ShadeTable& shade,
                    uint32_t* pixels, int32_t pitch, int threads, RefractLanes lanes) {
  const int32_t W = heightA.width, H = heightA.height;
  if (W < 3 || H < 3 || lanes == RefractLanes::Plain) {
    waveStep(heightA, heightB, threads);
    refractFloor(heightA, floor, shade, pixels, pitch, threads, lanes);
    return;
  }
  const Refraction refraction(shade, lanes, W, H, pixels, pitch);
  refraction.blackEdges(W, H);
  // A band steps its rows and draws each picture row whose surface rows above and below are its
  // own or the never-stepped edge rows; the few rows beside another band are drawn after all.
  std::vector<uint8_t> drawn(static_cast<size_t>(H), 0);
  platform::forEachRowBand(H - 2, threads, MinimumBandRows, [&](int first, int end) {
    const auto ready = [&](int32_t y) { return (y > first && y <= end) || y == 0 || y == H - 1; };
    for (int32_t y = first + 1; y <= end; ++y) {
      waveStepRow(heightA, heightB, y);
      if (ready(y - 2) && ready(y - 1)) {
        refraction.row(heightA, floor, y - 1);
        drawn[y - 1] = 1;
      }
    }
    if (ready(end + 1) && ready(end - 1)) {
      refraction.row(heightA, floor, end);
      drawn[end] = 1;
    }
  });
  for (int32_t y = 1; y < H - 1; ++y)
    if (!drawn[y]) refraction.row(heightA, floor, y);
}

}  // namespace dunmarra
