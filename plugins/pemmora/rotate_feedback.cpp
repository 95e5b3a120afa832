// RotateFeedback: the previous picture resampled to H x (W - 2R) and turned a quarter turn
// clockwise into the middle band, so that old content spirals inward. Two passes: across, then
// down and turned in one; each truncates its mix as the two resamplings do.
#include <immintrin.h>

#include <algorithm>
#include <climits>

#include "platform/row_bands.h"
#include "state.h"

namespace pemmora {
namespace {

// Rows per thread below which a second thread does not pay.
constexpr int MinimumBandRows = 64;
// Host rows read together by the first pass, so that the rows it reads stay in the cache while
// it writes down the turned picture.
constexpr int HostRowsPerTile = 32;

// Grows the canvas to hold a width x height picture and a spare row and column; never shrinks.
uint32_t* reserve(std::vector<uint32_t>& buffer, int32_t width, int32_t height) {
  const size_t needed = std::max(FeedbackCanvas::MinimumPixels,
                                 static_cast<size_t>(width + 1) * static_cast<size_t>(height + 1));
  if (buffer.size() < needed) buffer.resize(needed);
  return buffer.data();
}

bool avx2Available() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}

// mixPixels in eight lanes: every product and sum stays below 2^32, as in the plain code.
[[gnu::target("avx2")]] inline __m256i mixLanes(__m256i a, __m256i b, __m256i f) {
  const __m256i redBlue = _mm256_set1_epi32(0xFF00FF), green = _mm256_set1_epi32(0xFF00);
  const __m256i g = _mm256_sub_epi32(_mm256_set1_epi32(256), f);
  const __m256i rb = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(a, redBlue), g),
                                      _mm256_mullo_epi32(_mm256_and_si256(b, redBlue), f));
  const __m256i gg = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(a, green), g),
                                      _mm256_mullo_epi32(_mm256_and_si256(b, green), f));
  return _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(rb, 8), redBlue),
                         _mm256_and_si256(_mm256_srli_epi32(gg, 8), green));
}

// One column x of the first pass, rows [y0, y1): eight host rows a step (gathered down the
// column), the rest as the plain code does them.
[[gnu::target("avx2")]] void acrossColumnAvx2(const uint32_t* source, uint32_t* out, uint32_t f,
                                              int32_t pitch, int32_t y0, int32_t y1) {
  const __m256i steps = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(pitch));
  const __m256i colour = _mm256_set1_epi32(0xFFFFFF), weight = _mm256_set1_epi32(static_cast<int>(f));
  int32_t y = y0;
  for (; y + 8 <= y1; y += 8) {
    const int* row = reinterpret_cast<const int*>(source + static_cast<ptrdiff_t>(y) * pitch);
    const __m256i a = _mm256_i32gather_epi32(row, steps, 4);
    // A weight of 0 does not read the right neighbour: the last column has none.
    const __m256i mixed = f == 0 ? _mm256_and_si256(a, colour)
                                 : mixLanes(a, _mm256_i32gather_epi32(row + 1, steps, 4), weight);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + y), mixed);
  }
  for (; y < y1; ++y) {
    const uint32_t* pair = source + static_cast<ptrdiff_t>(y) * pitch;
    out[y] = f == 0 ? pair[0] & 0xFFFFFFu : mixPixels(pair[0], pair[1], f);
  }
}

// One row of the second pass. The right neighbour of the last source pixel is the canvas's spare
// column, read with weight 0 as the plain code reads it.
[[gnu::target("avx2")]] void downRowAvx2(const uint32_t* source, uint32_t* out, const uint32_t* down,
                                         int32_t band) {
  const int* pixels = reinterpret_cast<const int*>(source);
  const __m256i fraction = _mm256_set1_epi32(255);
  int32_t k = 0;
  for (; k + 8 <= band; k += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(down + k));
    const __m256i i = _mm256_srli_epi32(p, 8);
    const __m256i a = _mm256_i32gather_epi32(pixels, i, 4);
    const __m256i b = _mm256_i32gather_epi32(pixels + 1, i, 4);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), mixLanes(a, b, _mm256_and_si256(p, fraction)));
  }
  for (; k < band; ++k) {
    const uint32_t p = down[k], i = p >> 8, f = p & 255;
    out[k] = f ? mixPixels(source[i], source[i + 1], f) : source[i];
  }
}

}  // namespace

uint32_t resamplePosition(int32_t target, int32_t sourceLength, int32_t targetLength) {
  // A one-pixel target takes the first source pixel. 64 bits: exact at every size (32 bits
  // would wrap past about 4096 x 4096).
  if (targetLength <= 1) return 0;
  return static_cast<uint32_t>(uint64_t(target) * 256 * uint64_t(sourceLength - 1) /
                               uint64_t(targetLength - 1));
}

uint32_t mixPixels(uint32_t a, uint32_t b, uint32_t f) {
  // Red and blue in two 16-bit lanes, green alone: no lane passes 255 x 256.
  const uint32_t redBlue = ((a & 0xFF00FFu) * (256 - f) + (b & 0xFF00FFu) * f) >> 8 & 0xFF00FFu;
  const uint32_t green = ((a & 0xFF00u) * (256 - f) + (b & 0xFF00u) * f) >> 8 & 0xFF00u;
  return redBlue | green;
}

void rotateFeedback(FeedbackCanvas& canvas, uint32_t* pixels, int32_t width, int32_t height,
                    int32_t pitch, int32_t margin) {
  const int32_t band = width - 2 * margin;
  if (width < 1 || height < 1 || band < 1) return;
  const int threads = platform::processorCount();
  // Gathers take 32-bit offsets: every host offset must fit one.
  const bool vector = avx2Available() && int64_t{height} * pitch < INT_MAX;

  // Across: every host row to H pixels, kept turned (row x of `turned` is column x of the H x H
  // picture), so that the second pass reads along rows. The host is read directly: it is not
  // written before the second pass. A neighbour past the edge has weight 0 and is not read.
  uint32_t* turned = reserve(canvas.pixels, height, height);
  std::vector<uint32_t> across(static_cast<size_t>(height));
  for (int32_t x = 0; x < height; ++x) across[x] = resamplePosition(x, width, height);
  platform::forEachRowBand(height, threads, MinimumBandRows, [&](int32_t firstColumn, int32_t endColumn) {
    for (int32_t y0 = 0; y0 < height; y0 += HostRowsPerTile) {
      const int32_t y1 = std::min(height, y0 + HostRowsPerTile);
      for (int32_t x = firstColumn; x < endColumn; ++x) {
        const uint32_t p = across[x], i = p >> 8, f = p & 255;
        uint32_t* out = turned + static_cast<ptrdiff_t>(x) * height;
        const uint32_t* source = pixels + i;
        if (vector) {
          acrossColumnAvx2(source, out, f, pitch, y0, y1);
        } else if (f == 0) {
          for (int32_t y = y0; y < y1; ++y) out[y] = source[static_cast<ptrdiff_t>(y) * pitch] & 0xFFFFFFu;
        } else {
          for (int32_t y = y0; y < y1; ++y) {
            const uint32_t* pair = source + static_cast<ptrdiff_t>(y) * pitch;
            out[y] = mixPixels(pair[0], pair[1], f);
          }
        }
      }
    }
  });

  // Down to W - 2R rows and the quarter turn clockwise in one: host (y, R + k) is row
  // band - 1 - k of the resampled picture at column y, which is row y of `turned`.
  std::vector<uint32_t> down(static_cast<size_t>(band));
  for (int32_t k = 0; k < band; ++k) down[k] = resamplePosition(band - 1 - k, height, band);
  platform::forEachRowBand(height, threads, MinimumBandRows, [&](int32_t firstRow, int32_t endRow) {
    for (int32_t y = firstRow; y < endRow; ++y) {
      const uint32_t* source = turned + static_cast<ptrdiff_t>(y) * height;
      uint32_t* out = pixels + static_cast<ptrdiff_t>(y) * pitch + margin;
      if (vector) {
        downRowAvx2(source, out, down.data(), band);
        continue;
      }
      for (int32_t k = 0; k < band; ++k) {
        const uint32_t p = down[k], i = p >> 8, f = p & 255;
        out[k] = f ? mixPixels(source[i], source[i + 1], f) : source[i];
      }
    }
  });
}

}  // namespace pemmora
