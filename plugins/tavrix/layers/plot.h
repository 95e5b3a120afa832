#pragma once
// The drawing primitives of the waveform and particle layers: points, lines and discs of one
// intensity, written into the 8-bit picture with one of three plot modes. The outermost rows and
// columns are never drawn.
#include <climits>
#include <cstdint>

namespace tavrix {

// x truncated toward zero as a signed 32-bit number; NaN and values beyond 32 bits give
// INT32_MIN, the processor's "integer indefinite", so they land far outside any picture.
inline int32_t Truncated(double x) {
  if (x > -2147483649.0 && x < 2147483648.0) return static_cast<int32_t>(x);
  return INT32_MIN;
}

// (1 - fade) x 255 truncated and limited to 0..255: the intensity a script's Fade asks for.
inline int32_t FadedIntensity(double fade) {
  const int32_t v = Truncated((1 - fade) * 255);
  return v < 0 ? 0 : v > 255 ? 255 : v;
}

enum class PlotMode : uint8_t { Set = 0, Add = 1, Max = 2 };

// From a script's UseBlendType: 1.5 or more Max, 0.5 or more Add, else (NaN too) Set.
PlotMode PlotModeOf(double useBlendType);

// W x H intensities, row-major without gaps.
struct Canvas {
  uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
};

// Applies the mode at (x, y) when 1 <= x <= W - 2 and 1 <= y <= H - 2.
void PlotPoint(const Canvas& canvas, int32_t x, int32_t y, int32_t value, PlotMode mode);

// n = max(|x1 - x0|, |y1 - y0|) steps of 16.16 fixed point from (x0, y0); the end point is not
// drawn, so joined segments draw their shared point once. Any coordinates are allowed: the steps
// are worked in 64 bits and only the steps that can land inside the picture are walked.
void DrawLine(const Canvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t value,
              PlotMode mode);

// A particle: style 2 is the line (x0, y0)-(x1, y1); any other style a dot at (x0, y0) whose
// sizes sx, sy are in 1/256 pixel (sx sets the number of rows, sy the number of columns; sizes
// below one pixel dim the dot instead). Dots of any size cost at most the picture's area.
void DrawDisc(const Canvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t sx,
              int32_t sy, int32_t value, int32_t style, PlotMode mode);

}  // namespace tavrix
