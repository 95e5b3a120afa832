// Castavel's tables: the blob cone and the colour wheel.
#include <cmath>

#include "state.h"

namespace castavel {

// A cone: 255 in the middle, falling by 2 per pixel of distance, 0 from a radius of 127.5 on.
void buildBlobTable(Table& table) {
  for (int r = 0; r < TableSize; ++r) {
    for (int c = 0; c < TableSize; ++c) {
      const double distance = std::sqrt(static_cast<double>((r - 128) * (r - 128) + (c - 128) * (c - 128)));
      const int32_t level = static_cast<int32_t>(255.0 - 2.0 * distance);
      table[static_cast<size_t>(r) * TableSize + c] = static_cast<uint32_t>(level > 0 ? level : 0);
    }
  }
}

// Six segments of 255 hues (red, yellow, green, cyan, blue, magenta, back towards red), every
// component then lifted into 20..255 so that no colour has a dark channel.
void buildColourWheel(ColourWheel& wheel) {
  for (int k = 0; k < 255; ++k) {
    const WheelColour segments[6] = {{255, k, 0}, {255 - k, 255, 0}, {0, 255, k},
                                     {0, 255 - k, 255}, {k, 0, 255}, {255, 0, 255 - k}};
    for (int s = 0; s < 6; ++s) {
      const WheelColour& q = segments[s];
      wheel[static_cast<size_t>(s) * 255 + k] = {q.red * 235 / 255 + 20, q.green * 235 / 255 + 20,
                                                 q.blue * 235 / 255 + 20};
    }
  }
}

}  // namespace castavel
