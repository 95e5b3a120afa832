// The two waveform traces drawn over the effect.
#include <algorithm>
#include <cstdlib>

#include "state.h"

namespace brellow {
namespace {

constexpr uint32_t LeftColour = 0xFFC0C0;
constexpr uint32_t RightColour = 0xC0C0FF;

// Clips point by point, so lines may start or end outside the picture. The row offset is widened
// before the multiplication to keep it from overflowing 32 bits.
void plot(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, int32_t x, int32_t y,
          uint32_t colour) {
  if (x >= 0 && x < width && y >= 0 && y < height) pixels[x + static_cast<ptrdiff_t>(y) * pitch] = colour;
}

}  // namespace

void drawLine(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, int32_t x0, int32_t y0,
              int32_t x1, int32_t y1, uint32_t colour) {
  const int32_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  // Stepping along the longer axis leaves no gaps, and it makes the divisor nonzero in both
  // branches. Equal lengths step along y.
  if (dx > dy) {
    const int32_t step = x1 > x0 ? 1 : -1;
    for (int32_t x = x0;; x += step) {
      // The offset is measured from the start point and cut toward zero, so direction matters: at
      // x = 3, (0,0)-(4,2) gives y = 0 + 6 / 4 = 1, while (4,2)-(0,0) gives 2 + 2 / -4 = 2.
      plot(pixels, width, height, pitch, x, y0 + (x - x0) * (y1 - y0) / (x1 - x0), colour);
      // Leaving after the plot draws the end point too, for either sign of step.
      if (x == x1) break;
    }
  } else if (dy > 0) {
    const int32_t step = y1 > y0 ? 1 : -1;
    for (int32_t y = y0;; y += step) {
      plot(pixels, width, height, pitch, x0 + (y - y0) * (x1 - x0) / (y1 - y0), y, colour);
      if (y == y1) break;
    }
  } else {
    plot(pixels, width, height, pitch, x0, y0, colour);
  }
}

void drawTraces(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, const FrameData& frame) {
  int32_t previousX = 0, previousLeftY = 0, previousRightY = 0;
  for (int32_t x = 0; x < width; ++x) {
    // Narrow pictures skip samples, wide ones repeat them.
    const auto sample = static_cast<int32_t>(std::clamp<int64_t>(int64_t{WaveformSamples} * x / width, 0, WaveformSamples - 1));
    // A full-scale sample swings a trace by about a third of the height.
    const int32_t leftY = 2 * height / 5 + height / 2 * frame.waveform[0][sample] / 196;
    // Multiplying before dividing by 196 keeps small samples: at height 480 a sample of 100 moves
    // the trace by 240 x 100 / 196 = 122 rows.
    const int32_t rightY = 3 * height / 5 + height / 2 * frame.waveform[1][sample] / 196;
    // The first column has nothing to join to, so it gets two points; a picture one cell wide
    // shows just these.
    if (x == 0) {
      plot(pixels, width, height, pitch, x, leftY, LeftColour);
      plot(pixels, width, height, pitch, x, rightY, RightColour);
    } else {
      drawLine(pixels, width, height, pitch, previousX, previousLeftY, x, leftY, LeftColour);
      drawLine(pixels, width, height, pitch, previousX, previousRightY, x, rightY, RightColour);
    }
    previousX = x;
    previousLeftY = leftY;
    previousRightY = rightY;
  }
}

}  // namespace brellow
