// Zoom feedback: the finished canvas magnified about its centre into the other canvas (so every
// trace streams outward), and the blend of a canvas into the host's picture.
#include <algorithm>
#include <vector>

#include <immintrin.h>

#include "platform/row_bands.h"
#include "raster.h"

namespace wembrook {
namespace {

constexpr int MinimumBandRows = 32;

// Where the destination columns sample: whole pixel, its right neighbour (held inside the line;
// with zoom factors below 1 it always lies inside already) and the 12-bit weights of both, as
// two 32-bit lanes (left | right << 32) so that one multiplication by a row weight gives both.
struct Columns {
  std::vector<int32_t> left, right;
  std::vector<uint64_t> weights;
  std::vector<uint16_t> fraction;  // the right neighbour's weight, 0 .. 4095
};
Columns sampleColumns(int64_t start, int64_t step, int32_t count) {
  Columns c;
  c.left.resize(static_cast<size_t>(count));
  c.right.resize(static_cast<size_t>(count));
  c.weights.resize(static_cast<size_t>(count));
  c.fraction.resize(static_cast<size_t>(count));
  for (int32_t n = 0; n < count; ++n) {
    const int64_t position = start + n * step;
    const auto index = static_cast<int32_t>(std::clamp<int64_t>(position >> 12, 0, count - 1));
    const auto fraction = static_cast<uint64_t>(position & 4095);
    c.left[n] = index;
    c.right[n] = std::min(index + 1, count - 1);
    c.weights[n] = (4096 - fraction) | fraction << 32;
    c.fraction[n] = static_cast<uint16_t>(fraction);
  }
  return c;
}

// Blue and red of a pixel in two 32-bit lanes, so that one multiplication weighs both; each
// weighted sum stays below 2^28.
inline uint64_t blueRed(uint32_t pixel) { return (pixel & 0xFFu) | static_cast<uint64_t>(pixel & 0xFF0000u) << 16; }

// Destination columns first .. end - 1 of a row from the two source rows around it, with the
// vertical weights gy (upper) and fy (lower): per channel (sum of a x component) >> 20 with
// a = (horizontal x vertical weight) >> 4. Scalar on purpose: vectorised with SSE2, the 64-bit
// products cost several instructions each.
__attribute__((optimize("no-tree-vectorize")))
void zoomRowScalar(const uint32_t* __restrict upper, const uint32_t* __restrict lower, uint32_t gy, uint32_t fy,
                   const Columns& columns, int32_t first, int32_t end, uint32_t* __restrict out) {
  const int32_t* __restrict left = columns.left.data();
  const int32_t* __restrict right = columns.right.data();
  const uint64_t* __restrict weights = columns.weights.data();
  for (int32_t n = first; n < end; ++n) {
    const uint64_t top = weights[n] * gy, bottom = weights[n] * fy;  // each lane below 2^24
    const uint32_t a00 = static_cast<uint32_t>(top) >> 4, a01 = static_cast<uint32_t>(top >> 32) >> 4;
    const uint32_t a10 = static_cast<uint32_t>(bottom) >> 4, a11 = static_cast<uint32_t>(bottom >> 32) >> 4;
    const uint32_t p00 = upper[left[n]], p01 = upper[right[n]], p10 = lower[left[n]], p11 = lower[right[n]];
    const uint64_t br = a00 * blueRed(p00) + a01 * blueRed(p01) + a10 * blueRed(p10) + a11 * blueRed(p11);
    const uint32_t green =
        a00 * (p00 >> 8 & 255) + a01 * (p01 >> 8 & 255) + a10 * (p10 >> 8 & 255) + a11 * (p11 >> 8 & 255);
    out[n] = static_cast<uint32_t>(br >> 52) << 16 | (green >> 20) << 8 | static_cast<uint32_t>(br & 0xFFFFFFFFu) >> 20;
  }
}

#if defined(__SSE2__)
// The same sums eight pixels at a time. Each weight a (up to 2^20) is split into a high part
// a >> 10 and a low part a & 1023, both 16-bit, so that pmaddwd can weigh a pixel's two
// neighbours in one step: sum = (sum of high x c) << 10 + sum of low x c, below 2^28.
struct SplitWeights {
  __m128i high, low;  // eight pixels, 16-bit lanes
};
inline SplitWeights splitProduct(__m128i horizontal, __m128i vertical) {
  // product = horizontal x vertical < 2^24 as its high and low 16 bits.
  const __m128i low16 = _mm_mullo_epi16(horizontal, vertical), high16 = _mm_mulhi_epu16(horizontal, vertical);
  const __m128i high = _mm_or_si128(_mm_slli_epi16(high16, 2), _mm_srli_epi16(low16, 14));  // product >> 14
  const __m128i low = _mm_and_si128(_mm_srli_epi16(low16, 4), _mm_set1_epi16(1023));        // (product >> 4) & 1023
  return {high, low};
}

// Blue, green, red and top byte of a pixel and its right neighbour as pairs of 16-bit lanes.
inline __m128i neighbourPairs(uint32_t a, uint32_t b) {
  const __m128i bytes = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b)));
  return _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
}

// Weights of pixel K (0 .. 3) of a group of four, as its (left, right) pair in every lane pair.
template <int K>
inline __m128i pairOf(__m128i pairs) {
  return _mm_shuffle_epi32(pairs, _MM_SHUFFLE(K, K, K, K));
}

template <int K>
inline __m128i zoomPixel(const uint32_t* upper, const uint32_t* lower, int32_t left, int32_t right,
                         __m128i topHigh, __m128i topLow, __m128i bottomHigh, __m128i bottomLow) {
  const __m128i top = neighbourPairs(upper[left], upper[right]);
  const __m128i bottom = neighbourPairs(lower[left], lower[right]);
  const __m128i high = _mm_add_epi32(_mm_madd_epi16(top, pairOf<K>(topHigh)), _mm_madd_epi16(bottom, pairOf<K>(bottomHigh)));
  const __m128i low = _mm_add_epi32(_mm_madd_epi16(top, pairOf<K>(topLow)), _mm_madd_epi16(bottom, pairOf<K>(bottomLow)));
  return _mm_srli_epi32(_mm_add_epi32(_mm_slli_epi32(high, 10), low), 20);  // blue, green, red, top
}

template <int Half>
inline void zoomFour(const uint32_t* upper, const uint32_t* lower, const int32_t* left, const int32_t* right,
                     const SplitWeights& w00, const SplitWeights& w01, const SplitWeights& w10,
                     const SplitWeights& w11, uint32_t* out) {
  const auto pairs = [](__m128i a, __m128i b) { return Half == 0 ? _mm_unpacklo_epi16(a, b) : _mm_unpackhi_epi16(a, b); };
  const __m128i topHigh = pairs(w00.high, w01.high), topLow = pairs(w00.low, w01.low);
  const __m128i bottomHigh = pairs(w10.high, w11.high), bottomLow = pairs(w10.low, w11.low);
  const __m128i p0 = zoomPixel<0>(upper, lower, left[0], right[0], topHigh, topLow, bottomHigh, bottomLow);
  const __m128i p1 = zoomPixel<1>(upper, lower, left[1], right[1], topHigh, topLow, bottomHigh, bottomLow);
  const __m128i p2 = zoomPixel<2>(upper, lower, left[2], right[2], topHigh, topLow, bottomHigh, bottomLow);
  const __m128i p3 = zoomPixel<3>(upper, lower, left[3], right[3], topHigh, topLow, bottomHigh, bottomLow);
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_and_si128(bytes, _mm_set1_epi32(0x00FFFFFF)));
}
#endif

// Eight pixels' upper left, upper right, lower left and lower right neighbours, or their weights.
struct Neighbours {
  __m256i n00, n01, n10, n11;
};

template <int Shift>
[[gnu::target("avx2")]] inline __m256i weighedByte(__m256i weight, __m256i pixel) {
  return _mm256_mullo_epi32(weight, _mm256_and_si256(_mm256_srli_epi32(pixel, Shift), _mm256_set1_epi32(255)));
}

// The channel at Shift of four neighbours, weighed and summed.
template <int Shift>
[[gnu::target("avx2")]] inline __m256i weighedChannel(const Neighbours& p, const Neighbours& a) {
  return _mm256_add_epi32(_mm256_add_epi32(weighedByte<Shift>(a.n00, p.n00), weighedByte<Shift>(a.n01, p.n01)),
                          _mm256_add_epi32(weighedByte<Shift>(a.n10, p.n10), weighedByte<Shift>(a.n11, p.n11)));
}

[[gnu::target("avx2")]] inline __m256i load8(const uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The neighbours of destination columns n .. n + 7. Magnified, their left columns lie within
// eight of the first one, so two loads and a shuffle per row fetch them; only where the right
// neighbours reach the end of the line (held there) are they gathered one by one.
[[gnu::target("avx2")]] inline Neighbours neighbours(const uint32_t* upper, const uint32_t* lower, const Columns& columns,
                                                     int32_t n, __m256i left, __m256i right) {
  const int32_t first = columns.left[n], last = columns.left[n + 7];
  // Then no right neighbour is held at the end: each is its left one's next pixel.
  if (last - first <= 7 && first + 8 < static_cast<int32_t>(columns.left.size())) {
    const __m256i offset = _mm256_sub_epi32(left, _mm256_set1_epi32(first));
    return {_mm256_permutevar8x32_epi32(load8(upper + first), offset),
            _mm256_permutevar8x32_epi32(load8(upper + first + 1), offset),
            _mm256_permutevar8x32_epi32(load8(lower + first), offset),
            _mm256_permutevar8x32_epi32(load8(lower + first + 1), offset)};
  }
  const auto* top = reinterpret_cast<const int*>(upper);
  const auto* bottom = reinterpret_cast<const int*>(lower);
  return {_mm256_i32gather_epi32(top, left, 4), _mm256_i32gather_epi32(top, right, 4),
          _mm256_i32gather_epi32(bottom, left, 4), _mm256_i32gather_epi32(bottom, right, 4)};
}

// The same sums eight pixels at a time in 32-bit lanes: the four neighbours fetched, each
// channel weighed by a plain multiplication (every product and sum below 2^28).
[[gnu::target("avx2")]] void zoomRowAvx2(const uint32_t* upper, const uint32_t* lower, uint32_t gy, uint32_t fy,
                                         const Columns& columns, int32_t width, uint32_t* out) {
  const __m256i verticalTop = _mm256_set1_epi32(static_cast<int>(gy));
  const __m256i verticalBottom = _mm256_set1_epi32(static_cast<int>(fy));
  const __m256i whole = _mm256_set1_epi32(4096);
  int32_t n = 0;
  for (; n + 8 <= width; n += 8) {
    const __m256i fx = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&columns.fraction[n])));
    const __m256i gx = _mm256_sub_epi32(whole, fx);
    const __m256i a00 = _mm256_srli_epi32(_mm256_mullo_epi32(gx, verticalTop), 4);
    const __m256i a01 = _mm256_srli_epi32(_mm256_mullo_epi32(fx, verticalTop), 4);
    const __m256i a10 = _mm256_srli_epi32(_mm256_mullo_epi32(gx, verticalBottom), 4);
    const __m256i a11 = _mm256_srli_epi32(_mm256_mullo_epi32(fx, verticalBottom), 4);
    const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&columns.left[n]));
    const __m256i right = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&columns.right[n]));
    const Neighbours p = neighbours(upper, lower, columns, n, left, right);
    const Neighbours a{a00, a01, a10, a11};
    const __m256i blue = _mm256_srli_epi32(weighedChannel<0>(p, a), 20);
    const __m256i green = _mm256_and_si256(_mm256_srli_epi32(weighedChannel<8>(p, a), 12), _mm256_set1_epi32(0xFF00));
    const __m256i red = _mm256_and_si256(_mm256_srli_epi32(weighedChannel<16>(p, a), 4), _mm256_set1_epi32(0xFF0000));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n), _mm256_or_si256(_mm256_or_si256(blue, green), red));
  }
  zoomRowScalar(upper, lower, gy, fy, columns, n, width, out);
}

void zoomRow(const uint32_t* upper, const uint32_t* lower, uint32_t gy, uint32_t fy, const Columns& columns,
             int32_t width, uint32_t* out) {
  int32_t n = 0;
#if defined(__SSE2__)
  const __m128i verticalTop = _mm_set1_epi16(static_cast<int16_t>(gy)), verticalBottom = _mm_set1_epi16(static_cast<int16_t>(fy));
  const __m128i whole = _mm_set1_epi16(4096);
  for (; n + 8 <= width; n += 8) {
    const __m128i fx = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&columns.fraction[n]));
    const __m128i gx = _mm_sub_epi16(whole, fx);
    const SplitWeights w00 = splitProduct(gx, verticalTop), w01 = splitProduct(fx, verticalTop);
    const SplitWeights w10 = splitProduct(gx, verticalBottom), w11 = splitProduct(fx, verticalBottom);
    const int32_t* left = &columns.left[n];
    const int32_t* right = &columns.right[n];
    zoomFour<0>(upper, lower, left, right, w00, w01, w10, w11, out + n);
    zoomFour<1>(upper, lower, left + 4, right + 4, w00, w01, w10, w11, out + n + 4);
  }
#endif
  zoomRowScalar(upper, lower, gy, fy, columns, n, width, out);
}

}  // namespace

void ZoomCanvas(float zx, float zy, uint32_t* destination, const uint32_t* source, int32_t width,
                int32_t height, int32_t stride, ZoomLanes lanes) {
  if (width < 1 || height < 1) return;
  // Across in double precision; down with the zoomed height rounded to a float first.
  const double zoomedWidth = static_cast<double>(width) * zx;
  const auto x0 = static_cast<int64_t>((width - zoomedWidth) * 2048.0);
  const auto dx = static_cast<int64_t>(zoomedWidth / width * 4096.0);
  const float zoomedHeight = static_cast<float>(height) * zy;
  const auto y0 = static_cast<int64_t>((height - static_cast<double>(zoomedHeight)) * 2048.0);
  const auto dy = static_cast<int64_t>(static_cast<double>(zoomedHeight) / height * 4096.0);
  const Columns columns = sampleColumns(x0, dx, width);
  static const bool avx2 = __builtin_cpu_supports("avx2");
  const auto row = lanes == ZoomLanes::Avx2 || (lanes == ZoomLanes::Best && avx2) ? zoomRowAvx2 : zoomRow;

  platform::forEachRowBand(height, platform::processorCount(), MinimumBandRows, [&](int32_t first, int32_t end) {
    for (int32_t r = first; r < end; ++r) {
      const int64_t position = y0 + r * dy;
      const auto upper = static_cast<int32_t>(std::clamp<int64_t>(position >> 12, 0, height - 1));
      const int32_t lower = std::min(upper + 1, height - 1);
      const auto fy = static_cast<uint32_t>(position & 4095);
      row(source + static_cast<ptrdiff_t>(upper) * stride, source + static_cast<ptrdiff_t>(lower) * stride,
              4096 - fy, fy, columns, width, destination + static_cast<ptrdiff_t>(r) * stride);
    }
  });
}

void PresentCanvas(uint32_t* host, int32_t pitch, const uint32_t* canvas, int32_t width, int32_t height) {
  platform::forEachRowBand(height, platform::processorCount(), MinimumBandRows, [&](int32_t first, int32_t end) {
    for (int32_t y = first; y < end; ++y) {
      uint32_t* out = host + static_cast<ptrdiff_t>(y) * pitch;
      const uint32_t* in = canvas + static_cast<ptrdiff_t>(y) * width;
      for (int32_t x = 0; x < width; ++x) out[x] = (out[x] >> 1 & 0x7F7F7F7Fu) + (in[x] >> 1 & 0x7F7F7F7Fu);
    }
  });
}

}  // namespace wembrook
