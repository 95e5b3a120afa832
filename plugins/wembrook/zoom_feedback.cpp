// Zoom feedback: the finished canvas magnified about its centre into the other canvas (so every
// trace streams outward), and the blend of a canvas into the host's picture.
#include <algorithm>
#include <vector>

#include "platform/row_bands.h"
#include "raster.h"

namespace wembrook {
namespace {

constexpr int MinimumBandRows = 32;

// Where one destination line samples: whole pixel and 12-bit fraction. The neighbour is held
// inside the line; with zoom factors below 1 it always lies inside already.
struct Sample {
  int32_t index, next, fraction;
};
std::vector<Sample> samples(int64_t start, int64_t step, int32_t count) {
  std::vector<Sample> result(static_cast<size_t>(count));
  for (int32_t n = 0; n < count; ++n) {
    const int64_t position = start + n * step;
    const auto index = static_cast<int32_t>(std::clamp<int64_t>(position >> 12, 0, count - 1));
    result[n] = {index, std::min(index + 1, count - 1), static_cast<int32_t>(position & 4095)};
  }
  return result;
}

// Blue and red of a pixel in two 32-bit lanes, so that one multiplication weighs both; each
// weighted sum stays below 2^28.
inline uint64_t blueRed(uint32_t pixel) { return (pixel & 0xFFu) | static_cast<uint64_t>(pixel & 0xFF0000u) << 16; }

}  // namespace

void ZoomCanvas(float zx, float zy, uint32_t* destination, const uint32_t* source, int32_t width,
                int32_t height, int32_t stride) {
  if (width < 1 || height < 1) return;
  // Across in double precision; down with the zoomed height rounded to a float first.
  const double zoomedWidth = static_cast<double>(width) * zx;
  const auto x0 = static_cast<int64_t>((width - zoomedWidth) * 2048.0);
  const auto dx = static_cast<int64_t>(zoomedWidth / width * 4096.0);
  const float zoomedHeight = static_cast<float>(height) * zy;
  const auto y0 = static_cast<int64_t>((height - static_cast<double>(zoomedHeight)) * 2048.0);
  const auto dy = static_cast<int64_t>(static_cast<double>(zoomedHeight) / height * 4096.0);
  const std::vector<Sample> columns = samples(x0, dx, width), rows = samples(y0, dy, height);

  platform::forEachRowBand(height, platform::processorCount(), MinimumBandRows, [&](int32_t first, int32_t end) {
    for (int32_t r = first; r < end; ++r) {
      const Sample& row = rows[r];
      const uint32_t fy = row.fraction, gy = 4096 - fy;
      const uint32_t* upper = source + static_cast<ptrdiff_t>(row.index) * stride;
      const uint32_t* lower = source + static_cast<ptrdiff_t>(row.next) * stride;
      uint32_t* out = destination + static_cast<ptrdiff_t>(r) * stride;
      for (int32_t n = 0; n < width; ++n) {
        const Sample& column = columns[n];
        const uint32_t fx = column.fraction, gx = 4096 - fx;
        const uint32_t a00 = gx * gy >> 4, a01 = fx * gy >> 4, a10 = gx * fy >> 4, a11 = fx * fy >> 4;
        const uint32_t p00 = upper[column.index], p01 = upper[column.next];
        const uint32_t p10 = lower[column.index], p11 = lower[column.next];
        const uint64_t br = a00 * blueRed(p00) + a01 * blueRed(p01) + a10 * blueRed(p10) + a11 * blueRed(p11);
        const uint32_t green = a00 * (p00 >> 8 & 255) + a01 * (p01 >> 8 & 255) + a10 * (p10 >> 8 & 255) +
                               a11 * (p11 >> 8 & 255);
        const auto blue = static_cast<uint32_t>(br & 0xFFFFFFFFu) >> 20;
        const auto red = static_cast<uint32_t>(br >> 32) >> 20;
        out[n] = red << 16 | (green >> 20) << 8 | blue;
      }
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
