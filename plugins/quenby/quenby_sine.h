#pragma once
// A sine in double precision, two lanes at a time (one SSE2 register), for the shader's two sines
// per pixel: x = k pi + r with |r| <= pi/2, then the Taylor polynomial of sin r to the 11th
// power, whose first omitted term bounds the error by (pi/2)^13 / 13! < 6e-8. For
// |x| <= QuickSineLimit a lane stays within QuickSineError of the true sine; lanes beyond that
// (and inf and nan) give meaningless values, which callers must send to the runtime's sin.
#include <cstdint>

namespace quenby {

using Double2 = double __attribute__((vector_size(16)));
using Int2 = int64_t __attribute__((vector_size(16)));

inline constexpr double QuickSineLimit = 1048576.0;  // 2^20: k x PiHigh stays exact
inline constexpr double QuickSineError = 1e-7;

// Adding 1.5 x 2^52 to a double below 2^51 in magnitude rounds it to an integer (ties to even):
// afterwards the low bits of the sum's mantissa hold that integer. Subtracting gives it back.
inline constexpr double RoundingShift = 6755399441055744.0;

inline Double2 quickSine(Double2 x) {
  constexpr double OneOverPi = 3.18309886183790671538e-01;
  constexpr double PiHigh = 3.14159265346825122833e+00;  // first 33 bits of pi
  constexpr double PiLow = 1.21542010130123844986e-10;   // pi - PiHigh
  const Double2 shifted = x * OneOverPi + RoundingShift;
  const Double2 k = shifted - RoundingShift;
  const Double2 r = (x - k * PiHigh) - k * PiLow;
  const Double2 r2 = r * r;
  const Double2 sine =
      r + r * r2 * (-1.0 / 6 + r2 * (1.0 / 120 + r2 * (-1.0 / 5040 + r2 * (1.0 / 362880 +
          r2 * (-1.0 / 39916800.0)))));
  // sin(k pi + r) = (-1)^k sin r: move the lowest bit of k into the sign bit.
  const Int2 signFlip = (reinterpret_cast<Int2>(shifted) & 1) << 63;
  return reinterpret_cast<Double2>(reinterpret_cast<Int2>(sine) ^ signFlip);
}

}  // namespace quenby
