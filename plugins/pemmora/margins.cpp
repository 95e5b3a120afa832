// Margins: the two waveform channels as glowing traces in the side margins, in two drifting hue
// colours that trade places on beats, with a quarter-circle corner where each trace starts.
#include <algorithm>
#include <cmath>

#include "state.h"

namespace pemmora {
namespace {

constexpr double Hue1Rate = 0.02;   // turns per second
constexpr double Hue2Rate = -0.035; // turns per second, times 0.7..1.0 each frame
constexpr double CurveStepOnBeat = 0.3;  // radians

int32_t hueChannel(double y) {
  if (y >= 1.0) return 255;
  if (y <= 0.0) return 0;
  return static_cast<int32_t>(std::sqrt(y) * 255.0);
}

uint32_t scaleColour(uint32_t colour, int32_t k) {
  const uint32_t r = (colour >> 16 & 255) * k / 256, g = (colour >> 8 & 255) * k / 256,
                 b = (colour & 255) * k / 256;
  return r << 16 | g << 8 | b;
}

// The curve K = 255 (j / 256)^(sin phase + 2) applied to a colour, j = 0..256.
void buildTable(uint32_t colour, double curvePhase, std::array<uint32_t, TableEntries>& table) {
  const double exponent = std::sin(curvePhase) + 2.0;
  for (int j = 0; j < TableEntries; ++j) {
    const auto k = static_cast<int32_t>(255.0 * std::pow(j / 256.0, exponent));
    table[j] = k == 0 ? 0u : k >= 255 ? colour : scaleColour(colour, k);
  }
}

// The exchange of the two colours: g = 255 shows colour 1 left and colour 2 right, 0 the other
// way round. An exchange starts on a beat once it is due, runs for at least a second and ends on
// a beat, flipping the polarity; the next is due 10..20 s later.
int32_t exchangeLevel(ColourState& c, double totalTime, bool beat, RandomSource& random) {
  if (!c.flash && totalTime >= c.nextFlash && beat) {
    c.flash = true;
    c.flashStart = c.nextFlash;
    c.nextFlash = totalTime + 1.0;
  }
  double u = 0.0;
  if (c.flash) {
    if (totalTime >= c.nextFlash && beat) {
      c.flash = false;
      c.polarity = !c.polarity;
      c.nextFlash = totalTime + 10.0 + static_cast<int32_t>(11.0 * random.next());
    } else {
      const double w = totalTime > c.nextFlash ? 1.0 : (totalTime - c.flashStart) / (c.nextFlash - c.flashStart);
      u = 0.1 + 0.8 * w;
    }
  }
  return static_cast<int32_t>(255.0 * (c.polarity ? 1.0 - u : u));
}

// Brightness index of a corner pixel at distance rho from the corner's centre for a trace at v.
int32_t cornerIndex(int32_t rho, int32_t v, int32_t margin) {
  if (rho < v) return rho * 256 / v;
  if (rho <= margin) return (margin - rho) * 256 / (margin - v);
  return 0;
}

// New trace positions 0..R - 1 from the 16-bit numbers; the first n of them lean from last
// frame's end so that the trace joins it. Returns the corner height i (at most H) and n.
struct Corner {
  int32_t rows, samples;
};
Corner updateColumns(std::array<int32_t, Samples>& column, const FrameData& data, int channel,
                     int32_t margin, int32_t previousMargin, int32_t width, int32_t height) {
  // A margin of 0 last frame (pictures under 5 pixels wide) leaves no end to join.
  const int32_t old = previousMargin > 0 ? margin * column[Samples - 1] / previousMargin : 0;
  for (int k = 0; k < Samples; ++k) column[k] = margin * (sampleNumber(data, channel, k) + 32768) / 65536;
  // The corner height follows last frame's margin; after a change of size that may exceed the
  // picture, so it is held to the height (and n to the 256 numbers).
  const int32_t rows = std::min<int64_t>(int64_t{previousMargin} * height / width, height);
  const int32_t samples = rows * 256 / height;
  for (int k = 0; k < samples; ++k) column[k] = old + (column[k] - old) * k / samples;
  return {rows, samples};
}

void drawCorners(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 int32_t margin, Corner corner) {
  const int32_t i = corner.rows, n = corner.samples;
  for (int32_t r = 0; r < i; ++r) {
    const int32_t rowsLeft = i - r;
    const int32_t d = margin * rowsLeft / i;
    uint32_t* left = pixels + static_cast<ptrdiff_t>(r) * pitch;
    uint32_t* right = pixels + static_cast<ptrdiff_t>(height - 1 - r) * pitch + (width - 1);
    for (int32_t x = 0; x < margin; ++x) {
      const int32_t m = margin - x;
      const double t = pseudoAngle(rowsLeft, m);
      const int32_t k = std::clamp(static_cast<int32_t>(4.0 * n * t), 0, std::max(0, std::min(n, Samples) - 1));
      const auto rho = static_cast<int32_t>(std::sqrt(static_cast<double>(d * d + m * m)));
      left[x] = state.leftTable[cornerIndex(rho, state.leftColumn[k], margin)];
      right[-x] = state.rightTable[cornerIndex(rho, state.rightColumn[k], margin)];
    }
  }
}

void drawStraightRows(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                      int32_t margin, int32_t firstRow) {
  std::vector<int32_t> leftIndices(static_cast<size_t>(margin)), rightIndices(static_cast<size_t>(margin));
  for (int32_t r = firstRow; r < height; ++r) {
    const int32_t k = static_cast<int32_t>(int64_t{r} * 256 / height);
    marginRamp(margin, margin - state.leftColumn[k], leftIndices.data());
    marginRamp(margin, margin - state.rightColumn[k], rightIndices.data());
    uint32_t* left = pixels + static_cast<ptrdiff_t>(r) * pitch;
    uint32_t* right = pixels + static_cast<ptrdiff_t>(height - 1 - r) * pitch + (width - 1);
    for (int32_t x = 0; x < margin; ++x) {
      left[x] = state.leftTable[leftIndices[x]];
      right[-x] = state.rightTable[rightIndices[x]];
    }
  }
}

}  // namespace

uint32_t hueColour(double hue) {
  double red, green, blue;
  if (hue < 1.0 / 3.0) {
    green = 3.0 * hue;
    red = 1.0 - 3.0 * hue;
    blue = 0.0;
  } else if (hue < 2.0 / 3.0) {
    blue = 3.0 * (hue - 1.0 / 3.0);
    green = 1.0 - blue;
    red = 0.0;
  } else {
    red = 3.0 * (hue - 2.0 / 3.0);
    blue = 1.0 - red;
    green = 0.0;
  }
  return static_cast<uint32_t>(hueChannel(red) << 16 | hueChannel(green) << 8 | hueChannel(blue));
}

uint32_t mixColours(uint32_t x, uint32_t y, int32_t g) {
  if (g <= 0) return x;
  if (g >= 255) return y;
  uint32_t result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t a = x >> shift & 255, b = y >> shift & 255;
    result |= (a * (255 - g) + b * g) / 256 << shift;
  }
  return result;
}

double pseudoAngle(double x, double y) {
  if (y <= x) return x == 0.0 ? 0.0 : y / (8.0 * x);
  return 0.25 - x / (8.0 * y);
}

void marginRamp(int32_t margin, int32_t e, int32_t* indices) {
  // Rising over columns 0 .. e - 1: 255 / (e + 1) per column, spread Bresenham-style.
  const int32_t rise = e + 1;
  int32_t step = 0, index = 0, remainder = 255;
  if (rise < 255) {
    step = 255 / rise;
    index = step / 2;
    remainder = 255 - step * rise;
  }
  int32_t accumulator = rise / 2;
  int32_t x = 0;
  for (; x < std::min(e, margin); ++x) {
    indices[x] = index;
    index += step;
    accumulator += remainder;
    if (accumulator >= rise) {
      accumulator -= rise;
      ++index;
    }
  }
  // Falling over columns e .. R - 1 from about 256: 256 / (R - e + 1) per column.
  const int32_t fall = margin - e + 1;
  step = 0;
  index = 256;
  remainder = 256;
  if (fall < 256) {
    step = 256 / fall;
    index = 256 - (step + 1) / 2;  // 256 + floor(-step / 2)
    remainder = 256 - step * fall;
  }
  accumulator = fall / 2;
  for (; x < margin; ++x) {
    indices[x] = index;
    index -= step;
    accumulator += remainder;
    if (accumulator >= fall) {
      accumulator -= fall;
      --index;
    }
  }
}

void drawMargins(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& data, double dt, int32_t margin) {
  ColourState& c = state.colours;
  c.hue1 += Hue1Rate * dt;
  c.hue2 += (0.7 + 0.3 * state.random.next()) * Hue2Rate * dt;
  const uint32_t a = hueColour(c.hue1 - std::floor(c.hue1));
  const uint32_t b = hueColour(c.hue2 - std::floor(c.hue2));

  const int32_t g = exchangeLevel(c, state.totalTime, state.beat, state.random);
  if (state.beat) c.curvePhase += CurveStepOnBeat;
  buildTable(mixColours(b, a, g), c.curvePhase, state.leftTable);
  buildTable(mixColours(a, b, g), c.curvePhase, state.rightTable);

  const int32_t previous = state.previousMarginWidth;
  const Corner corner = updateColumns(state.leftColumn, data, 0, margin, previous, width, height);
  updateColumns(state.rightColumn, data, 1, margin, previous, width, height);
  if (margin < 1) return;
  drawCorners(state, pixels, width, height, pitch, margin, corner);
  drawStraightRows(state, pixels, width, height, pitch, margin, corner.rows);
}

}  // namespace pemmora
