#include <gtest/gtest.h>

#include "platform/runtime_random.h"
#include "state.h"

namespace zandor {
namespace {

// The runtime generator written out again, to follow the draws independently.
struct Generator {
  uint32_t state;
  int next() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  }
};

TEST(ZandorRandom, HelpersScaleByOneOver32767) {
  platform::srand(1);  // 41, 18467, 6334, 26500, 19169
  EXPECT_EQ(randInt(0, 3), 0);                               // 41 x 4 / 32767
  EXPECT_EQ(randInt(1, 10), 6);                              // 1 + trunc(5.636)
  EXPECT_DOUBLE_EQ(randReal(0.2, 0.5), 0.2 + 6334 * 0.3 * 3.051850947599719e-05);
  EXPECT_EQ(randSign(), -1);                                 // randInt(0, 1) = 1
  EXPECT_EQ(randSign(), -1);                                 // 19169: 1
  // rand() = 32767 gives hi + 1: the generator's state before that draw is 4028364353.
  platform::srand(4028364353u);
  EXPECT_EQ(randInt(0, 3), 4);
}

// Every line of the rate table in its order: the chance, then the sign, then the magnitude.
TEST(ZandorRandom, NewRatesDrawInTheTablesOrder) {
  for (uint32_t seed : {1u, 2u, 12345u, 987654321u}) {
    platform::srand(seed);
    SceneParameters scene;
    newRates(scene);
    Generator g{seed};
    const auto chance = [&](int range) { return static_cast<int>(g.next() * (range + 1) * 3.051850947599719e-05) == 0; };
    const auto sign = [&] { return static_cast<int>(g.next() * 2 * 3.051850947599719e-05) != 0 ? -1 : 1; };
    const auto realRate = [&](int range, double largest) {
      if (!chance(range)) return 0.0;
      const int s = sign();
      return s * (0 + g.next() * largest * 3.051850947599719e-05);
    };
    const auto integerRate = [&] {
      if (!chance(2)) return 0;
      const int s = sign();
      return s * static_cast<int>(g.next() * 6 * 3.051850947599719e-05);
    };
    EXPECT_EQ(scene.a.rate, realRate(3, 0.1)) << seed;
    EXPECT_EQ(scene.b.rate, realRate(3, 0.1)) << seed;
    EXPECT_EQ(scene.c.rate, realRate(3, 0.5)) << seed;
    EXPECT_EQ(scene.d.rate, realRate(3, 0.1)) << seed;
    EXPECT_EQ(scene.s.rate, realRate(5, 0.001)) << seed;
    EXPECT_EQ(scene.w.rate, realRate(3, 0.001)) << seed;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(scene.line[static_cast<size_t>(c)].rate, integerRate()) << seed;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(scene.tint[static_cast<size_t>(c)].rate, integerRate()) << seed;
    EXPECT_EQ(platform::rand(), g.next()) << "no draw more or less, seed " << seed;
  }
}

TEST(ZandorParameters, BounceStopsAtTheBoundsAndTurnsTheRate) {
  SceneParameters scene;
  scene.a = {24.95, 0.1, 10, 25};
  scene.s = {-0.125, -0.01, -0.13, 0.13};
  scene.line[0] = {253, 5, 64, 255};
  scene.line[1] = {200, -3, 64, 255};
  scene.tint[2] = {-62, -5, -64, 64};
  bounce(scene);
  EXPECT_EQ(scene.a.value, 25.0);
  EXPECT_EQ(scene.a.rate, -0.1);
  EXPECT_EQ(scene.s.value, -0.13);
  EXPECT_EQ(scene.s.rate, 0.01);
  EXPECT_EQ(scene.line[0].value, 255);
  EXPECT_EQ(scene.line[0].rate, -5);
  EXPECT_EQ(scene.line[1].value, 197);
  EXPECT_EQ(scene.line[1].rate, -3);
  EXPECT_EQ(scene.tint[2].value, -64);
  EXPECT_EQ(scene.tint[2].rate, 5);
  // The start values: d and the line colour's red and blue come into range on the first frame.
  SceneParameters start;
  bounce(start);
  EXPECT_EQ(start.d.value, 20.0);
  EXPECT_EQ(lineColour(start), 0xFF408840u);
  EXPECT_EQ(start.a.value, 20.0);
  EXPECT_EQ(start.s.value, 0.1);
}

}  // namespace
}  // namespace zandor
