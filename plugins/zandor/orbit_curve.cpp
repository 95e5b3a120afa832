// The orbit curve: a closed loop whose radius wobbles with the left waveform, drawn in four
// copies turned about the centre, as straight segments of whole pixels.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "state.h"

namespace zandor {

namespace {

// Scene point (x, y up) to the pixel at column trunc(x) + W/2, row H/2 - trunc(y).
void plot(const PixelView& frame, double x, double y, uint32_t colour) {
  const int64_t column = static_cast<int64_t>(x) + frame.width / 2;
  const int64_t row = frame.height / 2 - static_cast<int64_t>(y);
  if (column < 0 || column >= frame.width || row < 0 || row >= frame.height) return;
  frame.pixels[static_cast<ptrdiff_t>(row) * frame.pitch + column] = colour;
}

// Whole numbers from trunc(max(-half, low)) up to min(half, high), the span a segment covers on
// one axis, clipped to the frame's half-size.
template <typename Step>
void forEachInSpan(double a, double b, int32_t half, const Step& step) {
  const int64_t first = static_cast<int64_t>(std::max<double>(-half, std::min(a, b)));
  const double last = std::min<double>(half, std::max(a, b));
  for (int64_t n = first; n <= last; ++n) step(static_cast<double>(n));
}

}  // namespace

void drawSegment(const PixelView& frame, double x1, double y1, double x2, double y2, uint32_t colour) {
  const int32_t halfWidth = frame.width / 2, halfHeight = frame.height / 2;
  if (x1 == x2) {
    forEachInSpan(y1, y2, halfHeight, [&](double y) { plot(frame, x1, y, colour); });
  } else if (y1 == y2) {
    forEachInSpan(x1, x2, halfWidth, [&](double x) { plot(frame, x, y1, colour); });
  } else if (std::fabs(y2 - y1) >= std::fabs(x2 - x1)) {
    forEachInSpan(y1, y2, halfHeight,
                  [&](double y) { plot(frame, x1 + (x2 - x1) / (y2 - y1) * (y - y1), y, colour); });
  } else {
    forEachInSpan(x1, x2, halfWidth,
                  [&](double x) { plot(frame, x, y1 + (y2 - y1) / (x2 - x1) * (x - x1), colour); });
  }
}

uint32_t lineColour(const SceneParameters& scene) {
  return 0xFF000000u | static_cast<uint32_t>(scene.line[0].value << 16 | scene.line[1].value << 8 | scene.line[2].value);
}

void drawOrbitCurve(const PixelView& frame, const SceneParameters& scene, const FrameData& data) {
  const double rootA = std::sqrt(scene.a.value), rootB = std::sqrt(scene.b.value);
  const uint32_t colour = lineColour(scene);
  double firstX = 0, firstY = 0, previousX = 0, previousY = 0;
  for (int k = 0;; ++k) {
    const double theta = 0.1 * k;
    if (theta > 6.2831853) break;
    double x, y;
    if (theta > 6.1831853) {  // k = 62: back to the first point, closing the curve
      x = firstX;
      y = firstY;
    } else {
      // Index up to 497 (theta 6.1): inside the 512 samples.
      const int32_t q = data.waveform[0][static_cast<size_t>(81.48733095616326 * theta)];
      const double radius = q / scene.d.value + scene.c.value;
      x = rootA * std::cos(theta) * radius;
      y = rootB * std::sin(theta) * radius;
    }
    if (k == 0) {
      firstX = x;
      firstY = y;
    } else {
      for (int i = 0; i < 4; ++i) {
        const double beta = scene.turn + 2.3561944875 * i;
        const double cosBeta = std::cos(beta), sinBeta = std::sin(beta);
        drawSegment(frame, previousX * cosBeta - previousY * sinBeta, previousX * sinBeta + previousY * cosBeta,
                    x * cosBeta - y * sinBeta, x * sinBeta + y * cosBeta, colour);
      }
    }
    previousX = x;
    previousY = y;
  }
}

}  // namespace zandor
