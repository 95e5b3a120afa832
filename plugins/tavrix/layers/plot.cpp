/*
 * Turns pixel coordinates and an intensity into bytes of the caller's canvas, keeping no state
 * between calls. Points, lines and dots all end in one unchecked write that combines the new value
 * with the old pixel, so the bounds work happens before it: a point is tested, a line first
 * narrows its range of steps and then tests each one, and a dot clips its loops. Particles of
 * style 2 are handed to the line code.
 */
#include "layers/plot.h"

#include <algorithm>
#include <cmath>

namespace tavrix {
namespace {

// Set and Max store the value by a plain cast, so callers must pass 0 to 255; only Add limits its
// sum, 200 + 100 giving 255.
inline void apply(uint8_t& pixel, int32_t value, PlotMode mode) {
  switch (mode) {
    case PlotMode::Set: pixel = static_cast<uint8_t>(value); break;
    case PlotMode::Add: pixel = static_cast<uint8_t>(std::min(pixel + value, 255)); break;
    case PlotMode::Max: if (pixel < value) pixel = static_cast<uint8_t>(value); break;
  }
}

// The steps t (0 <= t < n) whose 16.16 position start + t * step can fall in [low, high) pixels,
// widened by one step on each side; every step is still tested before it is drawn.
void narrowSteps(int64_t start, int64_t step, int64_t low, int64_t high, int64_t& first,
                 int64_t& end) {
  const double lowEdge = static_cast<double>(low) * 65536.0 - static_cast<double>(start);
  const double highEdge = static_cast<double>(high) * 65536.0 - static_cast<double>(start);
  if (step == 0) {
    if (lowEdge > 0 || highEdge <= 0) end = first;  // never inside
    return;
  }
  double a = lowEdge / static_cast<double>(step), b = highEdge / static_cast<double>(step);
  // A negative step meets the high edge first.
  if (a > b) std::swap(a, b);
  // The bounds only ever tighten, so a second call for the other axis leaves the overlap. For x
  // from -50 to 150 in a picture 100 wide, a is 51 and b is 149, and steps 50 to 149 remain of
  // 200.
  first = std::max(first, static_cast<int64_t>(std::max(std::floor(a) - 1.0, -1.0)));
  end = std::min(end, static_cast<int64_t>(std::min(std::ceil(b) + 1.0, 9.0e18)));
}

}  // namespace

PlotMode PlotModeOf(double useBlendType) {
  if (useBlendType >= 1.5) return PlotMode::Max;
  if (useBlendType >= 0.5) return PlotMode::Add;
  return PlotMode::Set;
}

void PlotPoint(const Canvas& canvas, int32_t x, int32_t y, int32_t value, PlotMode mode) {
  if (x < 1 || x > canvas.width - 2 || y < 1 || y > canvas.height - 2) return;
  apply(canvas.pixels[static_cast<size_t>(y) * canvas.width + x], value, mode);
}

void DrawLine(const Canvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t value,
              PlotMode mode) {
  const int64_t deltaX = int64_t{x1} - x0, deltaY = int64_t{y1} - y0;
  const int64_t n = std::max(deltaX < 0 ? -deltaX : deltaX, deltaY < 0 ? -deltaY : deltaY);
  if (n == 0) return;
  // The longer axis moves one whole pixel per step and the other a fraction: (10, 10) to (14, 12)
  // gives dy = 32768 and rows 10, 10, 11, 11. The return above keeps n from being a zero divisor.
  const int64_t dx = deltaX * 65536 / n, dy = deltaY * 65536 / n;
  const int64_t startX = int64_t{x0} * 65536, startY = int64_t{y0} * 65536;
  int64_t first = 0, end = n;
  narrowSteps(startX, dx, 1, canvas.width - 1, first, end);
  narrowSteps(startY, dy, 1, canvas.height - 1, first, end);
  for (int64_t t = first; t < end; ++t) {
    const int64_t ix = (startX + t * dx) >> 16, iy = (startY + t * dy) >> 16;
    if (ix >= 1 && ix < canvas.width - 1 && iy >= 1 && iy < canvas.height - 1) {
      apply(canvas.pixels[static_cast<size_t>(iy) * canvas.width + ix], value, mode);
    }
  }
}

void DrawDisc(const Canvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t sx,
              int32_t sy, int32_t value, int32_t style, PlotMode mode) {
  if (style == 2) {
    DrawLine(canvas, x0, y0, x1, y1, value, mode);
    return;
  }
  if (sx < 16 || sy < 16) return;
  if (sx < 256) {
    // Each axis dims in turn: value 200 with both sizes at 128 becomes 100, then 50, on a single
    // pixel.
    value = value * sx >> 8;
    sx = 256;
  }
  if (sy < 256) {
    value = value * sy >> 8;
    sy = 256;
  }
  const int64_t a = sx >> 8, b = sy >> 8;
  // Compared with a squared distance, so the radius grows with the square root of the size: a = b
  // = 9 reaches pixels less than 3 away.
  const int64_t d = (a + b) / 2;
  // a + 1 rows from y0 - a/2 and b + 1 columns from x0 - b/2, cut to the drawable area.
  const int64_t top = int64_t{y0} - a / 2, left = int64_t{x0} - b / 2;
  const int64_t firstRow = std::max<int64_t>(top, 1);
  const int64_t endRow = std::min<int64_t>(top + a + 1, canvas.height - 1);
  const int64_t firstColumn = std::max<int64_t>(left, 1);
  const int64_t endColumn = std::min<int64_t>(left + b + 1, canvas.width - 1);
  for (int64_t y = firstRow; y < endRow; ++y) {
    const int64_t ry = (y - y0) * (y - y0);
    for (int64_t x = firstColumn; x < endColumn; ++x) {
      if ((x - x0) * (x - x0) + ry < d) {
        apply(canvas.pixels[static_cast<size_t>(y) * canvas.width + x], value, mode);
      }
    }
  }
}

}  // namespace tavrix
