#include "engine/after_effect.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/row_bands.h"

namespace engine {
namespace {

void presentRows(uint32_t* source, int sourcePitch, uint32_t* destination, int destinationPitch,
                 int width, int firstRow, int endRow, bool fade) {
  for (int y = firstRow; y < endRow; ++y) {
    uint32_t* __restrict from = source + static_cast<size_t>(y) * sourcePitch;
    uint32_t* __restrict to = destination + static_cast<size_t>(y) * destinationPitch;
    if (!fade) {
      std::memcpy(to, from, static_cast<size_t>(width) * sizeof(uint32_t));
      continue;
    }
    for (int x = 0; x < width; ++x) {
      const uint32_t pixel = from[x];
      to[x] = pixel;
      from[x] = fadePixel(pixel);
    }
  }
}

#ifdef __SSE2__
__m128i fadeFourPixels(__m128i pixels) {
  const __m128i lowNibbles = _mm_set1_epi32(0x0F0F0F0F);
  const __m128i sixteenth = _mm_and_si128(_mm_srli_epi32(pixels, 4), lowNibbles);
  const __m128i remainder = _mm_and_si128(pixels, lowNibbles);
  const __m128i roundUp =
      _mm_and_si128(_mm_srli_epi32(_mm_add_epi32(remainder, lowNibbles), 4), _mm_set1_epi32(0x01010101));
  return _mm_sub_epi32(_mm_sub_epi32(pixels, sixteenth), roundUp);
}
#endif

// Fades one row in place. Black stays black, so blocks of 16 black pixels (a 64-byte cache line)
// are only read, not written back: most pictures are largely black, and at 3840 x 2160 the
// writes are half of the 66 MB that a full pass moves.
void fadeRow(uint32_t* row, int width) {
  int x = 0;
#ifdef __SSE2__
  for (; x + 16 <= width; x += 16) {
    __m128i* block = reinterpret_cast<__m128i*>(row + x);
    const __m128i a = _mm_loadu_si128(block), b = _mm_loadu_si128(block + 1);
    const __m128i c = _mm_loadu_si128(block + 2), d = _mm_loadu_si128(block + 3);
    const __m128i any = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF) continue;
    _mm_storeu_si128(block, fadeFourPixels(a));
    _mm_storeu_si128(block + 1, fadeFourPixels(b));
    _mm_storeu_si128(block + 2, fadeFourPixels(c));
    _mm_storeu_si128(block + 3, fadeFourPixels(d));
  }
#endif
  for (; x < width; ++x) row[x] = fadePixel(row[x]);
}

// Large pictures are memory-bound: a second thread on part of the rows nearly halves the time.
constexpr int64_t PixelsPerThread = 1 << 20;

int threadsFor(int width, int height) {
  return static_cast<int>(
      std::min<int64_t>(platform::processorCount(), 1 + int64_t{width} * height / PixelsPerThread));
}

}  // namespace

void presentPicture(uint32_t* source, int sourcePitch, uint32_t* destination,
                    int destinationPitch, int width, int height, bool fade) {
  platform::forEachRowBand(height, threadsFor(width, height), 1, [&](int firstRow, int endRow) {
    presentRows(source, sourcePitch, destination, destinationPitch, width, firstRow, endRow, fade);
  });
}

void fadePicture(uint32_t* pixels, int pitch, int width, int height) {
  platform::forEachRowBand(height, threadsFor(width, height), 1, [&](int firstRow, int endRow) {
    for (int y = firstRow; y < endRow; ++y) fadeRow(pixels + static_cast<size_t>(y) * pitch, width);
  });
}

}  // namespace engine
