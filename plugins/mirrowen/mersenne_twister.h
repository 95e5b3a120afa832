#pragma once
// The Mersenne Twister MT19937, seeded the way its widely published fast version does it: the
// first state word is seed | 1, each next one the previous times 69069. Seeded with 4357 on first
// use unless seeded before.
#include <array>
#include <cstdint>

namespace mirrowen {

class MersenneTwister {
 public:
  static constexpr uint32_t DefaultSeed = 4357;

  void seed(uint32_t seed);
  uint32_t next();
  // next() modulo n; n > 0.
  uint32_t below(uint32_t n) { return next() % n; }

 private:
  void reload();

  static constexpr int N = 624, M = 397;
  std::array<uint32_t, N> state_{};
  int index_ = N;        // next state word to temper; N: twist first
  bool seeded_ = false;
};

}  // namespace mirrowen
