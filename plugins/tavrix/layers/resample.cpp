#include "layers/resample.h"

#include <immintrin.h>

#include <cstring>

namespace tavrix {
namespace {

// The blended 16.16 coordinate: unsigned shifts; 64 bits so that pictures wider than 4096 pixels
// cannot wrap.
uint32_t blended(uint32_t a, uint32_t b, uint64_t weightA) {
  return static_cast<uint32_t>(((b >> 4) * (256 - weightA) + (a >> 4) * weightA) >> 4);
}

uint8_t samplePixel(const ResampleSource& s, uint32_t sx, uint32_t sy) {
  const int32_t width = s.width;
  const int32_t fx = static_cast<int32_t>(sx & 65535), fy = static_cast<int32_t>(sy & 65535);
  // The right neighbour of the last column is the next row's first pixel; below the last row
  // lies the zero margin.
  const uint8_t* p = s.from + static_cast<size_t>(sy >> 16) * width + (sx >> 16);
  const int32_t p0 = p[0], p1 = p[1], pw = p[width], pw1 = p[width + 1];
  const int32_t top = p0 + (((p1 - p0) * fx) >> 16);
  const int32_t bottom = pw + (((pw1 - pw) * fx) >> 16);
  return (*s.decay)[static_cast<uint8_t>(top + (((bottom - top) * fy) >> 16))];
}

// Columns [first, W) of one row through plain code.
template <bool Blend>
void plainColumnsOf(const ResampleSource& s, size_t rowStart, uint8_t* out, int32_t first) {
  const MapEntry* a = s.mapA + rowStart;
  const MapEntry* b = s.mapB + rowStart;
  for (int32_t column = first; column < s.width; ++column) {
    uint32_t sx = static_cast<uint32_t>(a[column].x), sy = static_cast<uint32_t>(a[column].y);
    if constexpr (Blend) {
      sx = blended(sx, static_cast<uint32_t>(b[column].x), static_cast<uint64_t>(s.weightA));
      sy = blended(sy, static_cast<uint32_t>(b[column].y), static_cast<uint64_t>(s.weightA));
    }
    out[column] = samplePixel(s, sx, sy);
  }
}

void plainColumns(const ResampleSource& s, size_t rowStart, uint8_t* out, int32_t first) {
  if (s.blend) {
    plainColumnsOf<true>(s, rowStart, out, first);
  } else {
    plainColumnsOf<false>(s, rowStart, out, first);
  }
}

// Up to 4096 x 4096 the blended sum stays below 2^32 (each entry < 2^28, shifted to < 2^24,
// times shares adding up to 256), so 32-bit lanes give the 64-bit result exactly.
constexpr int32_t VectorLimit = 4096;

bool avx2Available() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}

// Eight map entries (x, y interleaved) as eight x and eight y lanes.
[[gnu::target("avx2")]] inline void loadEntries(const MapEntry* entries, __m256i& x, __m256i& y) {
  const __m256 low = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries)));
  const __m256 high = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries + 4)));
  // shuffle_ps gives x0 x1 x4 x5 | x2 x3 x6 x7; the 64-bit permute puts them in order.
  x = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0))),
                               _MM_SHUFFLE(3, 1, 2, 0));
  y = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1))),
                               _MM_SHUFFLE(3, 1, 2, 0));
}

[[gnu::target("avx2")]] void vectorRows(const ResampleSource& s, uint8_t* to, int32_t firstRow,
                                        int32_t endRow) {
  const int32_t width = s.width;
  alignas(32) int32_t decay[256];
  for (int i = 0; i < 256; ++i) decay[i] = (*s.decay)[i];
  const __m256i weightA = _mm256_set1_epi32(s.weightA), weightB = _mm256_set1_epi32(256 - s.weightA);
  const __m256i fraction = _mm256_set1_epi32(65535), byte = _mm256_set1_epi32(255);
  const __m256i rowWidth = _mm256_set1_epi32(width);
  // Each gather reads the 32-bit word that ends with the pixel and its right neighbour, so it
  // never reads past the margin after the picture (two bytes before a pixel are always there).
  const int* above = reinterpret_cast<const int*>(s.from - 2);
  const int* below = reinterpret_cast<const int*>(s.from + width - 2);
  for (int32_t row = firstRow; row < endRow; ++row) {
    const size_t rowStart = static_cast<size_t>(row) * width;
    const MapEntry* a = s.mapA + rowStart;
    const MapEntry* b = s.mapB + rowStart;
    uint8_t* out = to + rowStart;
    int32_t column = 0;
    for (; column + 8 <= width; column += 8) {
      __m256i sx, sy;
      loadEntries(a + column, sx, sy);
      if (s.blend) {
        __m256i bx, by;
        loadEntries(b + column, bx, by);
        sx = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(bx, 4), weightB),
                                                _mm256_mullo_epi32(_mm256_srli_epi32(sx, 4), weightA)), 4);
        sy = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(by, 4), weightB),
                                                _mm256_mullo_epi32(_mm256_srli_epi32(sy, 4), weightA)), 4);
      }
      const __m256i fx = _mm256_and_si256(sx, fraction), fy = _mm256_and_si256(sy, fraction);
      const __m256i offset = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(sy, 16), rowWidth),
                                              _mm256_srli_epi32(sx, 16));
      const __m256i upper = _mm256_i32gather_epi32(above, offset, 1);
      const __m256i lower = _mm256_i32gather_epi32(below, offset, 1);
      const __m256i p0 = _mm256_and_si256(_mm256_srli_epi32(upper, 16), byte);
      const __m256i p1 = _mm256_srli_epi32(upper, 24);
      const __m256i pw = _mm256_and_si256(_mm256_srli_epi32(lower, 16), byte);
      const __m256i pw1 = _mm256_srli_epi32(lower, 24);
      const __m256i top = _mm256_add_epi32(p0, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(p1, p0), fx), 16));
      const __m256i bottom = _mm256_add_epi32(pw, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(pw1, pw), fx), 16));
      const __m256i value = _mm256_and_si256(
          _mm256_add_epi32(top, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(bottom, top), fy), 16)), byte);
      const __m256i decayed = _mm256_i32gather_epi32(decay, value, 4);
      // 0..255 in 32-bit lanes to bytes: each 128-bit half packs its four into its first bytes.
      const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(decayed, decayed), _mm256_setzero_si256());
      const uint32_t first4 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(bytes)));
      const uint32_t last4 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1)));
      std::memcpy(out + column, &first4, 4);
      std::memcpy(out + column + 4, &last4, 4);
    }
    plainColumns(s, rowStart, out, column);
  }
}

}  // namespace

void ResampleRowsPlain(const ResampleSource& source, uint8_t* to, int32_t firstRow, int32_t endRow) {
  for (int32_t row = firstRow; row < endRow; ++row) {
    const size_t rowStart = static_cast<size_t>(row) * source.width;
    plainColumns(source, rowStart, to + rowStart, 0);
  }
}

bool ResampleHasVectorPath(int32_t width, int32_t height) {
  return avx2Available() && width <= VectorLimit && height <= VectorLimit;
}

void ResampleRows(const ResampleSource& source, uint8_t* to, int32_t firstRow, int32_t endRow) {
  if (ResampleHasVectorPath(source.width, source.height)) {
    vectorRows(source, to, firstRow, endRow);
  } else {
    ResampleRowsPlain(source, to, firstRow, endRow);
  }
}

}  // namespace tavrix
