// Figure positions and the drawing primitives: Lissajous figures, polygon rings, lines.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "platform/runtime_random.h"
#include "state.h"

namespace orbelle {
namespace {

// The nine-pixel X of arm length 2 around (x, y).
void putCross(FigureEngine& e, int32_t x, int32_t y, uint32_t colour) {
  e.PutPixel(x, y, colour);
  for (int32_t arm = 1; arm <= 2; ++arm) {
    e.PutPixel(x - arm, y - arm, colour);
    e.PutPixel(x + arm, y - arm, colour);
    e.PutPixel(x - arm, y + arm, colour);
    e.PutPixel(x + arm, y + arm, colour);
  }
}

struct Offset {
  int8_t dx, dy;
};

void putPoint(FigureEngine& e, int32_t type, int32_t x, int32_t y, uint32_t colour) {
  static constexpr Offset Square[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  static constexpr Offset Diagonals[] = {{0, 0}, {-1, 1}, {1, -1}, {1, 1}, {-1, -1}};
  static constexpr Offset Plus[] = {{0, 0}, {0, 1}, {0, -1}, {1, 0}, {-1, 0}};
  static constexpr Offset DiagonalRing[] = {{-1, 1}, {1, -1}, {1, 1}, {-1, -1}};
  static constexpr Offset PlusRing[] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
  const auto put = [&](const auto& offsets) {
    for (const Offset& o : offsets) e.PutPixel(x + o.dx, y + o.dy, colour);
  };
  switch (type) {
    case 1: e.PutPixel(x, y, colour); break;
    case 2: put(Square); break;
    case 3: put(Diagonals); break;
    case 4: put(Plus); break;
    case 5: put(DiagonalRing); break;
    case 6: put(PlusRing); break;
    case 7: putCross(e, x, y, colour); break;
    default: break;
  }
}

float toFloat(double value) { return static_cast<float>(value); }

// floor(numerator / denominator) for a positive denominator. 128 bits: a line between points at
// the 32-bit limits multiplies two 33-bit numbers.
__int128 floorDivide(__int128 numerator, __int128 denominator) {
  const __int128 quotient = numerator / denominator;
  return quotient * denominator > numerator ? quotient - 1 : quotient;
}

}  // namespace

float positionMotion(const FigureEngine& e, float base, int32_t type, float current,
                     const FrameLevels& levels) {
  const float sine = toFloat(std::sin(e.rotation)), cosine = toFloat(std::cos(e.rotation));
  const float level = levels.level, peakSum = static_cast<float>(levels.peakSum);
  const float leftPeak = static_cast<float>(levels.leftPeak);
  const float rightPeak = static_cast<float>(levels.rightPeak);
  const auto randomShare = [&](float start) {  // start + base x 2 x rand() / 32767 - base
    return start + base * 2 * static_cast<float>(platform::rand()) / 32767 - base;
  };
  // (2 x ((7 x counter) mod size) - size) / size: a saw-tooth from -1 to 1; unsigned arithmetic.
  const auto sawTooth = [&](int32_t size) {
    const uint32_t step = (7u * e.frameCounter) % static_cast<uint32_t>(size);
    return static_cast<float>(2 * static_cast<int64_t>(step) - size) / static_cast<float>(size);
  };
  switch (type) {
    case 1: return base * sine;
    case 2: return base * cosine;
    case 3: return base * static_cast<float>(platform::rand()) / 32767;
    case 4: return randomShare(0.0f);
    case 5: return std::clamp(randomShare(current), -0.9f, 0.9f);  // a random walk
    case 6: return leftPeak * level * base * 2 / peakSum;
    case 7: return rightPeak * level * base * 2 / peakSum;
    case 8: return sawTooth(e.width);
    case 9: return sawTooth(e.height);
    case 11: return sine * leftPeak * level * base * 2 / peakSum;
    case 12: return cosine * rightPeak * level * base * 2 / peakSum;
    case 13: return base + sine * leftPeak * level * 2 / peakSum;
    case 14: return base + cosine * rightPeak * level * 2 / peakSum;
    default: return base;
  }
}

void drawFigure(FigureEngine& e, int32_t shape, int32_t a, int32_t b, int32_t points,
                int32_t width, int32_t height, const FigurePlacement& placement) {
  const float hw = static_cast<float>(width / 2 - 1), hh = static_cast<float>(height / 2 - 1);
  // NaN positions stay NaN (no point passes the bounds test below).
  const float x = std::isnan(placement.x) ? placement.x : std::clamp(placement.x, -0.9f, 0.9f);
  const float y = std::isnan(placement.y) ? placement.y : std::clamp(placement.y, -0.9f, 0.9f);
  putCross(e, truncated(hw * (x + 1)), truncated(hh * (y + 1)), 0xFFFFFF);

  const float total = static_cast<float>(a * b * 6.29);
  if (!(total > 0)) return;
  const float step = total / static_cast<float>(points);
  const float shrink = e.stereo != 0 ? 0.8f : 1.0f;
  // A count of 0 or below draws only the point at t = 0. Otherwise the count bounds the loop
  // as well, should float accumulation ever stall (it cannot below MaxPointsLimit).
  const int64_t limit = points <= 0 ? 1 : 2 * int64_t{points} + 16;
  float X = 0, Y = 0;
  int64_t drawn = 0;
  for (float t = 0; t < total && drawn < limit; t += step, ++drawn) {
    const float A = static_cast<float>(a) * t, B = static_cast<float>(b) * t;
    switch (shape) {
      case 1:
        Y = toFloat(std::sin(A));
        X = toFloat(std::sin(B));
        break;
      case 2:
        Y = (toFloat(std::sin(A)) + toFloat(std::cos(B))) / 2;
        X = (toFloat(std::cos(A)) + toFloat(std::sin(B))) / 2;
        break;
      case 3:
        Y = (toFloat(std::sin(A)) + toFloat(std::sin(B))) / 2;
        X = (toFloat(std::cos(A)) + toFloat(std::cos(B))) / 2;
        break;
      case 4:
        Y = (toFloat(std::sin(A)) + toFloat(std::cos(B))) / 2;
        X = toFloat(std::sin(B));
        break;
      default: break;  // X and Y stay as they were
    }
    const float r = std::sqrt(X * X + Y * Y);
    const float theta = toFloat(std::atan2(Y, X));
    const float turned = placement.mirrored ? -theta - e.rotation : theta + e.rotation;
    const uint32_t colour = blendColour(placement.inner, placement.outer, truncated(r * 256));
    const float rho = r * placement.scale * shrink;
    const float px = (toFloat(std::sin(turned)) * rho + x + 1) * hw;
    const float py = (toFloat(std::cos(turned)) * rho + y + 1) * hh;
    if (1 < py && py < static_cast<float>(height - 2) && 1 < px && px < static_cast<float>(width - 2))
      putPoint(e, e.pointType, static_cast<int32_t>(px), static_cast<int32_t>(py), colour);
  }
}

void drawRing(FigureEngine& e, int32_t corners, float x, float y, uint32_t colour, float scale,
              int32_t width, int32_t height) {
  if (corners < 1) return;
  const float hw = static_cast<float>(width / 2 - 1), hh = static_cast<float>(height / 2 - 1);
  const float cxf = (x + 1) * hw, cyf = (y + 1) * hh;
  const int32_t cx = truncated(cxf), cy = truncated(cyf);
  int32_t previousX = cx, previousY = cy;
  const float step = toFloat(2 * std::numbers::pi / corners);
  for (int32_t i = 0; i <= corners; ++i) {
    const float theta = static_cast<float>(i) * step;
    const int32_t x1 = truncated(toFloat(std::sin(theta)) * hw * scale + cxf);
    const int32_t y1 = truncated(toFloat(std::cos(theta)) * hh * scale + cyf);
    if (x1 != 0 && y1 != 0) {
      e.DrawLine(cx, cy, x1, y1, colour);
      e.DrawLine(previousX, previousY, x1, y1, colour);
    }
    if (1 < previousX && previousX < width - 2 && 1 < previousY && previousY < height - 2)
      putCross(e, previousX, previousY, e.centre.inner);
    previousX = x1;
    previousY = y1;
  }
}

// Bresenham along the major axis: pixel j (0..major length) sits at major0 + j steps, and has
// taken ceil((2 minor j - major) / (2 major)) minor steps, the count the error term gives. Only
// the pixels whose major coordinate lies inside the picture are visited, so a line that reaches
// far outside costs no more than one across the picture.
void FigureEngine::DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) {
  const int64_t dx = std::llabs(int64_t{x1} - x0), dy = std::llabs(int64_t{y1} - y0);
  const int64_t sx = x1 < x0 ? -1 : 1, sy = y1 < y0 ? -1 : 1;
  const bool yMajor = dx < dy;
  const int64_t major = yMajor ? dy : dx, minor = yMajor ? dx : dy;
  const int64_t major0 = yMajor ? y0 : x0, minor0 = yMajor ? x0 : y0;
  const int64_t majorStep = yMajor ? sy : sx, minorStep = yMajor ? sx : sy;
  const int64_t extent = yMajor ? height : width;
  // Steps j with 0 <= major0 + j majorStep < extent.
  int64_t first = 0, last = major;
  if (majorStep > 0) {
    first = std::max(first, -major0);
    last = std::min(last, extent - 1 - major0);
  } else {
    first = std::max(first, major0 - (extent - 1));
    last = std::min(last, major0);
  }
  for (int64_t j = first; j <= last; ++j) {
    const __int128 minorSteps =
        major == 0 ? 0 : -floorDivide(major - __int128{2} * minor * j, __int128{2} * major);
    const int64_t m = major0 + j * majorStep;
    const __int128 n = minor0 + minorSteps * minorStep;
    if (n < INT32_MIN || n > INT32_MAX) continue;
    const int32_t px = static_cast<int32_t>(yMajor ? n : m), py = static_cast<int32_t>(yMajor ? m : n);
    PutPixel(px, py, colour);
  }
}

}  // namespace orbelle
