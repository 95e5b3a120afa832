// The three warps. Each moves every cell of the field to a place found by two 16.16 fixed-point
// accumulators, blurs it with its four neighbours and lets it fade by an eighth.
#include <cmath>

#include "state.h"

namespace lumbrix {
namespace {

constexpr double Unit = 65536.0;  // 1.0 in 16.16 fixed point

int32_t trunc32(double value) { return static_cast<int32_t>(value); }

// Accumulator starts that map the middle cell (128, 128) to the middle of the source, moved by
// (rowShift, columnShift) in 16.16.
void centre(WarpCoefficients& w, double rowShift, double columnShift) {
  w.P0 = (65536 - w.dPr - w.dPc) * 128 - trunc32(rowShift);
  w.Q0 = (65536 - w.dQr - w.dQc) * 128 - trunc32(columnShift);
}

WarpCoefficients swirl(double t, const Parameters& parameters) {
  const float p0 = parameters.p[0], p1 = parameters.p[1];
  const double beta = std::sin(p1 * 0.14285715 + t * 0.006666666666666667);
  const double z = std::sin(t * 0.0064516129032258064) * 0.16666667 + p0 * 0.33333334 + 0.65;
  WarpCoefficients w{};
  w.dPc = trunc32(std::sin(beta + 0.2 * std::sin(t * 0.05263157894736842)) * -Unit / z);
  w.dPr = w.dQc = trunc32(std::cos(beta + 0.2 * std::sin(t * 0.05555555555555555)) * Unit / z);
  w.dQr = trunc32(std::sin(beta + 0.2 * std::sin(t * 0.0625)) * Unit / z);
  centre(w, std::sin(t * 0.015384615384615385) * -262144, std::sin(t * 0.01020408163265306) * -262144);
  return w;
}

// The wandering offset of the spin and the wobble: up to k cells.
void wander(WarpCoefficients& w, double t, double k) {
  centre(w, k * std::sin(t * 0.022222222222222223) * -Unit, k * std::sin(t * 0.020833333333333332) * -Unit);
}

WarpCoefficients spin(double t, const Parameters& parameters) {
  const auto& p = parameters.p;
  const double alpha = std::sin(t * 0.006666666666666667) * 0.1;
  const double z = static_cast<float>(p[1] * p[0] * 0.5 + 1);
  WarpCoefficients w{};
  w.dPc = trunc32(std::sin(alpha) * -Unit / z);
  w.dPr = w.dQc = trunc32(std::cos(alpha) * Unit / z);
  w.dQr = trunc32(std::sin(alpha) * Unit / z);
  wander(w, t, 5.0 * p[4] + 2);
  return w;
}

WarpCoefficients wobble(double t, const Parameters& parameters) {
  WarpCoefficients w{};
  w.dPc = trunc32(std::sin(0.6 * std::sin(t * 0.05263157894736842)) * -Unit);
  w.dPr = trunc32(std::cos(0.6 * std::sin(t * 0.058823529411764705)) * Unit);
  w.dQc = trunc32(std::cos(0.6 * std::sin(t * 0.05555555555555555)) * Unit);
  w.dQr = trunc32(std::sin(0.6 * std::sin(t * 0.0625)) * Unit);
  wander(w, t, 5.0 * parameters.p[4] + 20);
  return w;
}

}  // namespace

Warp warpForFrame(uint32_t frameCounter) {
  const uint32_t m = frameCounter % 1000;
  if (m < 300) return Warp::Swirl;
  if (m < 600) return Warp::Spin;
  return Warp::Wobble;
}

WarpCoefficients warpCoefficients(Warp warp, double t, const Parameters& parameters) {
  switch (warp) {
    case Warp::Swirl: return swirl(t, parameters);
    case Warp::Spin: return spin(t, parameters);
    case Warp::Wobble: return wobble(t, parameters);
  }
  return {};
}

void applyWarp(const WarpCoefficients& w, const Field& from, Field& to) {
  // The accumulators are 32-bit and step by addition; unsigned, so that they wrap instead of
  // overflowing. Bits 16..23 are the source row and column either way.
  auto rowP = static_cast<uint32_t>(w.P0), rowQ = static_cast<uint32_t>(w.Q0);
  for (int R = 0; R < FieldSide; ++R) {
    uint32_t P = rowP, Q = rowQ;
    uint16_t* out = to.data() + R * FieldSide;
    for (int C = 0; C < FieldSide; ++C) {
      const uint32_t i = ((P >> 16) & 255) << 8 | ((Q >> 16) & 255);
      // Neighbours wrap over the whole field: past a row's end is the next row's first cell.
      const uint32_t v = (from[(i - 256) & 0xFFFF] + from[(i + 256) & 0xFFFF] +
                          from[(i - 1) & 0xFFFF] + from[(i + 1) & 0xFFFF] + 4u * from[i]) >> 3;
      out[C] = static_cast<uint16_t>(v - (v >> 3));
      P += static_cast<uint32_t>(w.dPc);
      Q += static_cast<uint32_t>(w.dQc);
    }
    rowP += static_cast<uint32_t>(w.dPr);
    rowQ += static_cast<uint32_t>(w.dQr);
  }
}

}  // namespace lumbrix
