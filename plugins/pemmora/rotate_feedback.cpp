// RotateFeedback: the previous picture resampled to H x (W - 2R) and turned a quarter turn
// clockwise into the middle band, so that old content spirals inward.
#include <algorithm>

#include "platform/row_bands.h"
#include "state.h"

namespace pemmora {
namespace {

// Rows per thread below which a second thread does not pay.
constexpr int MinimumBandRows = 64;
// Side of the square tiles of the quarter turn, so that both pictures stay in the cache.
constexpr int TurnTile = 32;

// Grows a canvas buffer to hold a width x height picture, with a spare row and column as the
// canvas always had; never shrinks.
uint32_t* reserve(std::vector<uint32_t>& buffer, int32_t width, int32_t height) {
  const size_t needed = std::max(FeedbackCanvas::MinimumPixels,
                                 static_cast<size_t>(width + 1) * static_cast<size_t>(height + 1));
  if (buffer.size() < needed) buffer.resize(needed);
  return buffer.data();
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

  // Across: every host row to H pixels (the host is read directly; it is not written before the
  // last step). A neighbour past the edge has weight 0 and is not read.
  uint32_t* square = reserve(canvas.back, height, height);
  std::vector<uint32_t> across(static_cast<size_t>(height));
  for (int32_t x = 0; x < height; ++x) across[x] = resamplePosition(x, width, height);
  platform::forEachRowBand(height, threads, MinimumBandRows, [&](int32_t first, int32_t end) {
    for (int32_t y = first; y < end; ++y) {
      const uint32_t* row = pixels + static_cast<ptrdiff_t>(y) * pitch;
      uint32_t* out = square + static_cast<ptrdiff_t>(y) * height;
      for (int32_t x = 0; x < height; ++x) {
        const uint32_t p = across[x], i = p >> 8, f = p & 255;
        out[x] = f ? mixPixels(row[i], row[i + 1], f) : row[i] & 0xFFFFFFu;
      }
    }
  });

  // Down: H rows to W - 2R rows of H pixels.
  uint32_t* tall = reserve(canvas.front, height, band);
  platform::forEachRowBand(band, threads, MinimumBandRows, [&](int32_t first, int32_t end) {
    for (int32_t r = first; r < end; ++r) {
      const uint32_t p = resamplePosition(r, height, band), i = p >> 8, f = p & 255;
      const uint32_t* upper = square + static_cast<ptrdiff_t>(i) * height;
      uint32_t* out = tall + static_cast<ptrdiff_t>(r) * height;
      if (f == 0) {
        std::copy(upper, upper + height, out);
      } else {
        const uint32_t* lower = upper + height;
        for (int32_t x = 0; x < height; ++x) out[x] = mixPixels(upper[x], lower[x], f);
      }
    }
  });

  // A quarter turn clockwise into the host at column R: host (y, R + k) = tall (band - 1 - k, y).
  platform::forEachRowBand(height, threads, MinimumBandRows, [&](int32_t first, int32_t end) {
    for (int32_t y0 = first; y0 < end; y0 += TurnTile) {
      const int32_t y1 = std::min(end, y0 + TurnTile);
      for (int32_t k0 = 0; k0 < band; k0 += TurnTile) {
        const int32_t k1 = std::min(band, k0 + TurnTile);
        for (int32_t y = y0; y < y1; ++y) {
          uint32_t* out = pixels + static_cast<ptrdiff_t>(y) * pitch + margin;
          for (int32_t k = k0; k < k1; ++k) out[k] = tall[static_cast<ptrdiff_t>(band - 1 - k) * height + y];
        }
      }
    }
  });
}

}  // namespace pemmora
