#include "engine/after_effect.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

// Large pictures are memory-bound: a second thread on part of the rows nearly halves the time.
constexpr int64_t PixelsPerThread = 1 << 20;

}  // namespace

void presentPicture(uint32_t* source, int sourcePitch, uint32_t* destination,
                    int destinationPitch, int width, int height, bool fade) {
  const int threads = static_cast<int>(
      std::min<int64_t>(platform::processorCount(), 1 + int64_t{width} * height / PixelsPerThread));
  platform::forEachRowBand(height, threads, 1, [&](int firstRow, int endRow) {
    presentRows(source, sourcePitch, destination, destinationPitch, width, firstRow, endRow, fade);
  });
}

void fadePicture(uint32_t* pixels, int pitch, int width, int height) {
  for (int y = 0; y < height; ++y) {
    uint32_t* row = pixels + static_cast<size_t>(y) * pitch;
    for (int x = 0; x < width; ++x) row[x] = fadePixel(row[x]);
  }
}

}  // namespace engine
