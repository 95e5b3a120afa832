// Particles: bass bursts, treble sparks, and their flight (gravity, ageing, leaving the picture).
#include <cmath>

#include "platform/runtime_random.h"
#include "state.h"

namespace castavel {

namespace {

template <int Capacity>
void append(ParticleArray<Capacity>& array, const FireParticle& particle) {
  if (array.count < Capacity) array.particles[static_cast<size_t>(array.count++)] = particle;
}

// Sparks from one lower corner; the caller has checked that there is room for `count` of them.
void sparkStart(Sparks& sparks, int32_t count, double x, double vxBase, const uint32_t* blob) {
  for (int32_t i = 0; i < count && sparks.count < SparkCapacity; ++i) {
    FireParticle spark{200, 200, 100, 10000, x, 95, 0, 0, 4.5, blob};
    spark.vx = platform::rand() * 1.830049411334106e-05 + vxBase;    // -0.1 .. 0.5 or -0.5 .. 0.1
    spark.vy = platform::rand() * 0.0001220032940889404 - 6;         // -6 .. -2
    append(sparks, spark);
  }
}

}  // namespace

void startBursts(State& state, double e) {
  BurstState& burst = state.burst;
  int32_t n = (platform::rand() * 20) >> 15;  // 0..19
  if (e < 5) n = 0;
  const double size = 5 + platform::rand() * e * 1.525041176111755e-05;       // 5 .. 5 + e / 2
  const int32_t life = (platform::rand() * 100) / 32786;                      // 0..99
  const double speed = platform::rand() * e * 2.0333882348156734e-06;         // 0 .. e / 15
  burst.baseAngle += 0.3;

  if (state.bursts.count + n >= BurstCapacity || n <= 0) return;
  const WheelColour& colour = state.wheel[static_cast<size_t>(burst.colourIndex)];
  for (int32_t j = 0; j < n; ++j) {
    const double theta = burst.baseAngle + 6.2831854 * j / n;
    FireParticle blob{colour.red / 3, colour.green / 3, colour.blue / 3, life,
                      burst.bx, burst.by, burst.vx0 + speed * std::sin(theta),
                      speed * std::cos(theta) - 2, size, state.blobTable.data()};
    append(state.bursts, blob);
  }
}

void startSparks(State& state, int32_t left, int32_t right) {
  Sparks& sparks = state.sparks;
  if (left + sparks.count < SparkCapacity) {
    const int r = platform::rand();
    if (r / 2000 == 0 && left > 0) sparkStart(sparks, left, -95, -0.1, state.blobTable.data());
  }
  if (right + sparks.count < SparkCapacity) {
    const int r = platform::rand();
    if (r / 2000 == 0 && right > 0) sparkStart(sparks, right, 95, -0.5, state.blobTable.data());
  }
}

template <int Capacity>
void moveParticles(ParticleArray<Capacity>& array, int32_t width, int32_t height,
                   std::vector<BlobDraw>& queue) {
  int32_t i = 0;
  while (i < array.count) {
    FireParticle& p = array.particles[static_cast<size_t>(i)];
    p.x += p.vx;
    p.y += p.vy;
    p.vy += 0.1;  // gravity
    // Shrinks to nothing over its life; one on its last frame (or born with none) is dropped
    // before its size would be divided by zero.
    if (p.life > 1) p.size = p.size * (p.life - 1) / p.life;
    p.life -= 1;
    if (p.life <= 0 || drawBlob(p, width, height, queue) == 0) {
      p = array.particles[static_cast<size_t>(array.count - 1)];
      --array.count;
      continue;  // the moved-in particle is handled at this same index
    }
    ++i;
  }
}

template void moveParticles(Bursts&, int32_t, int32_t, std::vector<BlobDraw>&);
template void moveParticles(Sparks&, int32_t, int32_t, std::vector<BlobDraw>&);

}  // namespace castavel
