#include "engine/after_effect.h"

#include <cstring>

namespace engine {

void presentPicture(uint32_t* source, int sourcePitch, uint32_t* destination,
                    int destinationPitch, int width, int height, bool fade) {
  for (int y = 0; y < height; ++y) {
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

void fadePicture(uint32_t* pixels, int pitch, int width, int height) {
  for (int y = 0; y < height; ++y) {
    uint32_t* row = pixels + static_cast<size_t>(y) * pitch;
    for (int x = 0; x < width; ++x) row[x] = fadePixel(row[x]);
  }
}

}  // namespace engine
