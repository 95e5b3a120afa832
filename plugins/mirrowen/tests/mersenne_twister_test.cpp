#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "mersenne_twister.h"

namespace mirrowen {
namespace {

// The standard library's MT19937 given the state words this seeding makes: seed | 1, then each
// word the previous times 69069.
std::mt19937 referenceSeeded(uint32_t seed) {
  std::stringstream words;
  uint32_t x = seed | 1u;
  for (int i = 0; i < 624; ++i, x *= 69069u) words << x << ' ';
  std::mt19937 reference;
  words >> reference;
  return reference;
}

TEST(MirrowenMersenneTwister, MatchesTheStandardGeneratorFromTheSameState) {
  MersenneTwister unseeded;  // 4357 on first use
  std::mt19937 reference = referenceSeeded(4357);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(unseeded.next(), reference()) << "output " << i;

  for (const uint32_t seed : {0u, 8u, 0xFFFFFFFFu}) {  // an even seed reads as the next odd one
    MersenneTwister seeded;
    seeded.seed(seed);
    std::mt19937 expected = referenceSeeded(seed);
    for (int i = 0; i < 700; ++i) ASSERT_EQ(seeded.next(), expected()) << "seed " << seed << " output " << i;
  }
}

TEST(MirrowenMersenneTwister, BelowIsTheRemainder) {
  MersenneTwister a, b;
  for (int i = 0; i < 100; ++i) {
    const uint32_t n = 1 + static_cast<uint32_t>(i) * 7;
    ASSERT_EQ(a.below(n), b.next() % n);
  }
}

}  // namespace
}  // namespace mirrowen
