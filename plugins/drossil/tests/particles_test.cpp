#include <gtest/gtest.h>

#include <cmath>

#include "state.h"

namespace {

using drossil::Particle;

Particle at(float x, float y, float z, float phase = 0.0f) {
  Particle p{};
  p.x = x;
  p.y = y;
  p.z = z;
  p.phase = phase;
  return p;
}

float speed(const Particle& p) { return std::sqrt(p.vx * p.vx + p.vy * p.vy + p.vz * p.vz); }

TEST(DrossilBehaviour, CycleDecidesBetweenLeapingAndFalling) {
  const float dt = 0.05f;
  // Late in the cycle, with the silent envelope 0.92: a leap of -3 x 0.92^2 set outright.
  Particle leaping = at(0.0f, -0.6f, 0.0f, 0.8f);
  leaping.vy = 1.0f;
  drossil::behave(leaping, dt, 0.92f);
  EXPECT_FLOAT_EQ(leaping.vy, -2.5392f);
  EXPECT_NEAR(leaping.phase, 0.8f + dt / 30, 1e-6);

  // Below y = -0.5 it is pulled toward the column and slowed twice as hard.
  Particle pulled = at(0.5f, 0.2f, 0.0f, 0.8f);
  drossil::behave(pulled, dt, 0.92f);
  EXPECT_NEAR(pulled.vx, -0.5f * (1.0f - 2.1f * dt / std::sqrt(0.25f + 2.5392f * 2.5392f)), 1e-5);
  EXPECT_NEAR(speed(pulled), std::sqrt(0.25f + 2.5392f * 2.5392f) - 2.1f * dt, 1e-5);

  // Near the top it is pushed outward; a weak envelope gives no leap.
  Particle nearTop = at(0.5f, -0.9f, -0.25f, 0.8f);
  nearTop.vy = 0.7f;
  drossil::behave(nearTop, dt, 0.4f);
  EXPECT_NEAR(nearTop.vx, 0.5f * dt, 1e-7);
  EXPECT_NEAR(nearTop.vz, -0.25f * dt, 1e-7);
  EXPECT_NEAR(nearTop.vy, 0.7f - 1.05f * dt, 1e-6);  // friction only

  // Early in the cycle a particle at rest falls; its friction has no direction to act in.
  Particle resting = at(0.1f, 0.0f, 0.1f, 0.2f);
  drossil::behave(resting, dt, 0.92f);
  EXPECT_FLOAT_EQ(resting.vx, 0.0f);
  EXPECT_FLOAT_EQ(resting.vy, 6.0f * dt);
  EXPECT_FALSE(std::isnan(resting.vz));

  // Near the floor it is drawn inward by phase^2 x 5.
  Particle floor = at(0.5f, 0.9f, 0.0f, 0.2f);
  drossil::behave(floor, dt, 0.92f);
  EXPECT_NEAR(floor.vx, -0.5f * (0.2f + dt / 30) * (0.2f + dt / 30) * dt * 5.0f, 1e-7);

  // The phase wraps to the start of the cycle.
  Particle wrapping = at(0.0f, 0.0f, 0.0f, 0.9999f);
  drossil::behave(wrapping, 0.2f, 0.3f);
  EXPECT_NEAR(wrapping.phase, 0.9999f + 0.2f / 30 - 1.0f, 1e-6);
}

TEST(DrossilBehaviour, FrictionSlowsWithoutReversing) {
  Particle fast = at(0, 0, 0, 0.2f);
  fast.vx = 2.0f;
  drossil::behave(fast, 0.1f, 0.3f);  // friction 0.105, then falling adds 0.6 to vy
  EXPECT_NEAR(fast.vx, 1.895f, 1e-6);
  Particle slow = at(0, -0.6f, 0, 0.8f);
  slow.vx = 0.05f;
  drossil::behave(slow, 0.1f, 0.3f);
  EXPECT_FLOAT_EQ(slow.vx, 0.0f);
}

TEST(DrossilForceGrid, NeighboursPushApartAndNobodyPushesItself) {
  std::array<Particle, drossil::ParticleCount> particles{};
  // All but two far outside the grid, where they deposit nothing.
  for (Particle& p : particles) p = at(4.0f, 4.0f, 4.0f);
  particles[0] = at(0.0f, 0.0f, 0.0f);
  particles[1] = at(0.05f, 0.02f, 0.0f);
  static drossil::ForceGrid grid;
  drossil::rebuildGrid(grid, particles);
  Particle a = particles[0], b = particles[1];
  drossil::applyField(grid, a, 0.1f);
  drossil::applyField(grid, b, 0.1f);
  EXPECT_LT(a.vx, 0.0f);
  EXPECT_GT(b.vx, 0.0f);
  EXPECT_LT(a.vy, 0.0f);
  EXPECT_GT(b.vy, 0.0f);

  // Alone, a particle feels nothing: its own deposit is taken out before the field is read.
  for (Particle& p : particles) p = at(4.0f, 4.0f, 4.0f);
  particles[0] = at(0.33f, -0.21f, 0.5f);
  drossil::rebuildGrid(grid, particles);
  Particle alone = particles[0];
  drossil::applyField(grid, alone, 0.1f);
  EXPECT_EQ(alone.vx, 0.0f);
  EXPECT_EQ(alone.vy, 0.0f);
  EXPECT_EQ(alone.vz, 0.0f);
}

TEST(DrossilForceGrid, WallsStopAParticleOnTheAxisItLeavesBy) {
  static drossil::ForceGrid grid;
  grid.vectors.fill(0.0f);
  Particle p = at(0.99f, -2.5f, 0.3f);
  p.vx = 3.0f;
  p.vy = -1.0f;
  p.vz = 0.5f;
  drossil::applyField(grid, p, 0.1f);
  EXPECT_FLOAT_EQ(p.x, drossil::BoxEdge);
  EXPECT_FLOAT_EQ(p.y, -drossil::BoxEdge);
  EXPECT_FLOAT_EQ(p.z, 0.3f);
  EXPECT_EQ(p.vx, 0.0f);
  EXPECT_EQ(p.vy, 0.0f);
  EXPECT_FLOAT_EQ(p.vz, 0.5f);

  drossil::integrate(p, 0.2f);  // velocities limited to 20 units per second
  Particle q = at(0, 0, 0);
  q.vx = 50.0f;
  q.vy = -21.0f;
  drossil::integrate(q, 0.2f);
  EXPECT_FLOAT_EQ(q.x, 4.0f);
  EXPECT_FLOAT_EQ(q.y, -4.0f);
}

TEST(DrossilDepthOrder, ParticlesWithin1024thCompareEqualAndTheSortHonoursTheRest) {
  EXPECT_EQ(drossil::depthComparison(at(0, 0, 0.5f), at(0, 0, 0.5009f)), 0);
  EXPECT_EQ(drossil::depthComparison(at(0, 0, 0.5f), at(0, 0, 0.4991f)), 0);
  EXPECT_EQ(drossil::depthComparison(at(0, 0, 0.5f), at(0, 0, 0.502f)), 2);   // b farther: b first
  EXPECT_EQ(drossil::depthComparison(at(0, 0, 0.5f), at(0, 0, 0.498f)), -2);  // a farther: a first

  // Most particles in one band narrower than 1/1024, where the depth comparison is not a
  // consistent order, the rest spread out; the sort stays inside the array and puts every
  // particle before all that are 1/1024 or more nearer.
  std::array<Particle, drossil::ParticleCount> particles{};
  uint32_t seed = 5;
  for (int n = 0; n < drossil::ParticleCount; ++n) {
    const float r = static_cast<float>((seed = seed * 1664525u + 1013904223u) >> 8) / 16777216.0f;
    particles[n] = at(static_cast<float>(n), 0, n % 4 ? 0.2f + r / 2048 : 2 * r - 1);
  }
  drossil::sortFarToNear(particles);
  for (int a = 0; a < drossil::ParticleCount; ++a)
    for (int b = a + 1; b < drossil::ParticleCount; ++b)
      ASSERT_LE(drossil::depthComparison(particles[a], particles[b]), 0) << a << " " << b;
}

}  // namespace
