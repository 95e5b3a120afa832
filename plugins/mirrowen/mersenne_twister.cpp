/*
 * Produces 32-bit random numbers: seed fills the state, next tempers one word per call, and reload
 * twists the whole state once the words run out.
 */
#include "mersenne_twister.h"

namespace mirrowen {

void MersenneTwister::seed(uint32_t seed) {
  // Forced odd, so seeds 4 and 5 give the same sequence.
  uint32_t x = seed | 1u;
  state_[0] = x;
  for (int i = 1; i < N; ++i) state_[i] = x *= 69069u;
  index_ = N;
  seeded_ = true;
}

void MersenneTwister::reload() {
  const auto twisted = [](uint32_t upper, uint32_t lower, uint32_t far) {
    const uint32_t y = (upper & 0x80000000u) | (lower & 0x7FFFFFFFu);
    return far ^ (y >> 1) ^ ((lower & 1u) ? 0x9908B0DFu : 0u);
  };
  // Works in place and in ascending order: later words mix in ones already twisted.
  for (int i = 0; i < N; ++i) state_[i] = twisted(state_[i], state_[(i + 1) % N], state_[(i + M) % N]);
  index_ = 0;
}

uint32_t MersenneTwister::next() {
  if (!seeded_) seed(DefaultSeed);
  if (index_ >= N) reload();
  uint32_t y = state_[index_++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  return y ^ (y >> 18);
}

}  // namespace mirrowen
