#include <gtest/gtest.h>

#include <cmath>

#include "platform/runtime_random.h"
#include "state.h"

namespace {

using wembrook::Particle;

Particle placed(float x, float y, float z, float tx, float ty, float tz) {
  Particle p = wembrook::constructParticle(1);
  p.x = x;
  p.y = y;
  p.z = z;
  p.tx = tx;
  p.ty = ty;
  p.tz = tz;
  p.inertia = 0;
  p.heading = {};
  return p;
}

TEST(WembrookParticles, PoolIsNumberedAndPlacedOnACircle) {
  static const std::array<Particle, wembrook::PoolSize> pool = wembrook::constructPool();
  for (int i : {0, 1, 511, 2002, 2129}) EXPECT_EQ(pool[i].serial, i + 1);
  const Particle& first = pool[0];
  const double theta = 0.31789723542067966;
  EXPECT_FLOAT_EQ(first.x, static_cast<float>(100 * std::sin(theta)));
  EXPECT_FLOAT_EQ(first.z, static_cast<float>(128 * (std::sin(theta) + std::cos(theta))));
  EXPECT_FLOAT_EQ(first.ty, -first.y);
  EXPECT_EQ(first.life, -2);
  EXPECT_EQ(first.inertia, 1);
  EXPECT_FLOAT_EQ(first.size, 7.0f);
}

TEST(WembrookParticles, VectorsKeepTheirLengthAndAccumulate) {
  wembrook::Vec3 v;
  v.Between(1, 1, 1, 4, 5, 1);
  EXPECT_DOUBLE_EQ(v.length, 5.0);
  EXPECT_DOUBLE_EQ(v.x, 0.6);
  EXPECT_DOUBLE_EQ(v.y, 0.8);
  v.Accumulate(1, 0, 0);  // (3, 4, 0) + (1, 0, 0)
  EXPECT_DOUBLE_EQ(v.length, std::sqrt(32.0));
  EXPECT_DOUBLE_EQ(v.x, v.y);
  // No length, no direction: the vector stays 0 instead of dividing by 0.
  wembrook::Vec3 none;
  none.Between(2, 2, 2, 2, 2, 2);
  EXPECT_EQ(none.length, 0.0);
  EXPECT_EQ(none.x, 0.0);
  none.Accumulate(2, 0, 0);
  EXPECT_DOUBLE_EQ(none.x, 1.0);
  EXPECT_DOUBLE_EQ(none.length, 2.0);
}

TEST(WembrookParticles, SteerMovesAlongTheHeadingAndShadesByDistance) {
  Particle p = placed(0, 0, 0, 30, 40, 0);
  wembrook::Steer(p, 30, 30, 2.0f);  // k = 1 on each axis, ts = 2
  EXPECT_FLOAT_EQ(p.x, 1.2f);
  EXPECT_FLOAT_EQ(p.y, 1.6f);
  EXPECT_EQ(p.life, -3);
  EXPECT_EQ(p.r, 63);  // distances 0: 255 >> 2

  // With inertia the heading is the sum of every offset seen: (30, 40) + (10, 0).
  Particle q = placed(0, 0, 0, 30, 40, 0);
  q.inertia = 1;
  q.heading = {1, 0, 0, 10};
  wembrook::Steer(q, 30, 30, 1.0f);
  EXPECT_FLOAT_EQ(q.x, q.y);
  EXPECT_NEAR(q.x, std::sqrt(0.5), 1e-6);

  // Far from the leaders the colour sits at 4; the depth moves at half the mean speed.
  Particle far = placed(0, 0, 0, 0, 0, 10);
  far.d0 = 1000;
  far.d1 = 150;
  far.d2 = 282;
  wembrook::Steer(far, 30, 90, 1.0f);
  EXPECT_FLOAT_EQ(far.z, 2.0f);  // (30 + 90) / 30 x 0.5
  EXPECT_EQ(far.r, 4);
  EXPECT_EQ(far.g, 30);  // trunc(255 - 135) >> 2
  EXPECT_EQ(far.b, 4);   // trunc(1.2) >> 2 = 0, raised to 4

  // On its target a particle has no direction: it stays, with nothing undefined in it.
  Particle there = placed(5, 6, 7, 5, 6, 7);
  wembrook::Steer(there, 255, 255, 3.0f);
  EXPECT_EQ(there.x, 5.0f);
  EXPECT_EQ(there.y, 6.0f);
  EXPECT_EQ(there.z, 7.0f);
  there.inertia = 1;
  wembrook::Steer(there, 255, 255, 3.0f);
  EXPECT_EQ(there.x, 5.0f);
}

TEST(WembrookParticles, AttractionSumsTheLeadersPulls) {
  // Leader 0 10 px to the right (its mass takes no part), leader 1 20 px down with mass 400
  // (pull 400 / 20^2 = 1), leader 2 exactly on the particle (no direction: left out).
  const std::array<wembrook::Leader, wembrook::Leaders> leaders{{{10, 0, 0, 99999}, {0, 20, 0, 400}, {0, 0, 0, 900}}};
  Particle p = placed(0, 0, 0, 0, 0, 0);
  wembrook::Attract(p, leaders);
  EXPECT_FLOAT_EQ(p.d0, 10.0f);
  EXPECT_FLOAT_EQ(p.d1, 20.0f);
  EXPECT_FLOAT_EQ(p.d2, 0.0f);
  // U = (10, 1, 0); target = (U |U| + position + old target) / 2.
  EXPECT_NEAR(p.tx, 10 * std::sqrt(101.0) / 2, 1e-4);
  EXPECT_NEAR(p.ty, std::sqrt(101.0) / 2, 1e-5);
  EXPECT_EQ(p.tz, 0.0f);

  // A leader a hair's breadth away pulls with a force near 1 / 0; the target stays a number and
  // steering toward it stays finite.
  const std::array<wembrook::Leader, wembrook::Leaders> close{{{10, 0, 0, 0}, {1e-9f, 0, 0, 260100}, {0, 5, 0, 1}}};
  Particle q = placed(0, 0, 0, 0, 0, 0);
  wembrook::Attract(q, close);
  EXPECT_TRUE(std::isfinite(q.tx));
  EXPECT_TRUE(std::isfinite(q.ty));
  wembrook::Steer(q, 60, 60, 3.0f);
  EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
  EXPECT_NEAR(q.x, 6.0f, 1e-3);  // toward +x at 2 px x 3
}

TEST(WembrookParticles, ReseedOnlyWhenLinedUpWithThePredecessor) {
  // No coordinate shares its whole part: nothing happens.
  Particle p = placed(10.5f, -3.7f, 2.2f, 1, 2, 3);
  Particle q = placed(11.2f, -4.1f, 3.9f, 0, 0, 0);
  wembrook::Reseed(p, q, 100, 20);
  EXPECT_EQ(p.tx, 1.0f);

  // Same whole part in y (truncated toward zero: -3.7 and -3.1 are both -3): a new random
  // point, ry in -10 .. 10 drawn first, rx in -50 .. 50; the target is the offset from the
  // particle with x and y exchanged: (ry - y, rx - x).
  q.y = -3.1f;
  platform::srand(42);
  const int firstDraw = platform::rand(), secondDraw = platform::rand();
  platform::srand(42);
  wembrook::Reseed(p, q, 100, 20);
  const int ry = firstDraw % 21 - 10, rx = secondDraw % 101 - 50;
  EXPECT_FLOAT_EQ(p.tx, ry + 3.7f);
  EXPECT_FLOAT_EQ(p.ty, rx - 10.5f);
  EXPECT_FLOAT_EQ(p.tz, -2.2f);
  EXPECT_DOUBLE_EQ(p.heading.length, std::sqrt((rx - 10.5) * (rx - 10.5) + (ry + double{3.7f}) * (ry + double{3.7f}) + double{2.2f} * double{2.2f}));
  EXPECT_DOUBLE_EQ(p.spareHeading.x, p.heading.x);
}

}  // namespace
