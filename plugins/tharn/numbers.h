#pragma once
// Number conversions shared by Tharn's stages.
#include <cmath>
#include <cstdint>

namespace tharn {

// Truncation toward zero into 32 bits. Degenerate settings (a field of view or falloff of 0, huge
// swings) can make a value infinite, not a number or larger than 32 bits, where a plain
// conversion is undefined: such values stop at the ends of the range, and not-a-number gives 0.
inline int32_t truncated(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// 32-bit two's-complement wrap-around of an integer result, as 32-bit arithmetic gives.
inline int32_t wrapped(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// value mod divisor in 0 .. divisor - 1 (divisor > 0), also for negative values.
inline int32_t wrappedIndex(int32_t value, int32_t divisor) {
  const int32_t rest = value % divisor;
  return rest < 0 ? rest + divisor : rest;
}

}  // namespace tharn
