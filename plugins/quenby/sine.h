#pragma once
// A sine in double precision over several lanes at once, for the shader's two sines per pixel:
// x = k pi + r with |r| <= pi/2, then the Taylor polynomial of sin r to the 11th power, whose
// first omitted term bounds the error by (pi/2)^13 / 13! < 6e-8. For |x| <= QuickSineLimit a
// lane stays within QuickSineError of the true sine; lanes beyond that (and inf and nan) give
// meaningless values, which callers must send to the runtime's sin.
//
// Lane types are compiler vectors: two doubles fill an SSE2 register, four an AVX register.
// Every operation is a plain IEEE add, subtract or multiply per lane (contraction into fused
// multiply-adds is off for the whole build), so every width gives the same bits.
#include <cstdint>

namespace quenby {

template <int Lanes>
struct LaneTypes;
template <>
struct LaneTypes<2> {
  using Double = double __attribute__((vector_size(16)));
  using Int = int64_t __attribute__((vector_size(16)));
};
template <>
struct LaneTypes<4> {
  using Double = double __attribute__((vector_size(32)));
  using Int = int64_t __attribute__((vector_size(32)));
};
using Double2 = LaneTypes<2>::Double;

inline constexpr double QuickSineLimit = 1048576.0;  // 2^20: k x PiHigh stays exact
inline constexpr double QuickSineError = 1e-7;

// Adding 1.5 x 2^52 to a double below 2^51 in magnitude rounds it to an integer (ties to even):
// afterwards the low bits of the sum's mantissa hold that integer. Subtracting gives it back.
inline constexpr double RoundingShift = 6755399441055744.0;

template <typename Double, typename Int>
[[gnu::always_inline]] inline Double quickSine(Double x) {
  constexpr double OneOverPi = 3.18309886183790671538e-01;
  constexpr double PiHigh = 3.14159265346825122833e+00;  // first 33 bits of pi
  constexpr double PiLow = 1.21542010130123844986e-10;   // pi - PiHigh
  const Double shifted = x * OneOverPi + RoundingShift;
  const Double k = shifted - RoundingShift;
  const Double r = (x - k * PiHigh) - k * PiLow;
  const Double r2 = r * r;
  const Double sine =
      r + r * r2 * (-1.0 / 6 + r2 * (1.0 / 120 + r2 * (-1.0 / 5040 + r2 * (1.0 / 362880 +
          r2 * (-1.0 / 39916800.0)))));
  // sin(k pi + r) = (-1)^k sin r: move the lowest bit of k into the sign bit.
  const Int signFlip = (reinterpret_cast<Int>(shifted) & 1) << 63;
  return reinterpret_cast<Double>(reinterpret_cast<Int>(sine) ^ signFlip);
}

inline Double2 quickSine(Double2 x) { return quickSine<Double2, LaneTypes<2>::Int>(x); }

}  // namespace quenby
