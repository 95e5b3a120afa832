// The particles' motion: steering toward a target with or without the memory of every offset
// seen, the swarm's attraction to the three leaders, and a fresh target when a particle lines up
// with its predecessor.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/runtime_random.h"
#include "state.h"

namespace wembrook {
namespace {

// A target is kept in float range: a particle a hair's breadth from a leader is attracted with a
// force near 1 / 0, and a target at infinity would leave it without a direction.
float held(double value) {
  constexpr double Largest = std::numeric_limits<float>::max();
  return static_cast<float>(std::isnan(value) ? 0.0 : std::clamp(value, -Largest, Largest));
}

}  // namespace

void Vec3::Between(double ax, double ay, double az, double bx, double by, double bz) {
  x = bx - ax;
  y = by - ay;
  z = bz - az;
  Normalise();
}

void Vec3::Normalise() {
  length = std::sqrt(x * x + y * y + z * z);
  if (length == 0.0) return;  // no direction: the vector stays 0
  x /= length;
  y /= length;
  z /= length;
}

void Vec3::Accumulate(double dx, double dy, double dz) {
  x = x * length + dx;
  y = y * length + dy;
  z = z * length + dz;
  Normalise();
}

Particle constructParticle(int32_t serial) {
  Particle p;
  p.serial = serial;
  const double theta = serial * 0.31789723542067966;
  p.x = static_cast<float>(100 * std::sin(theta));
  p.y = static_cast<float>(100 * std::cos(theta));
  p.z = static_cast<float>(128 * (std::sin(theta) + std::cos(theta)));
  p.tx = -p.x;
  p.ty = -p.y;
  p.tz = -p.z;
  return p;
}

std::array<Particle, PoolSize> constructPool() {
  std::array<Particle, PoolSize> pool;
  for (int i = 0; i < PoolSize; ++i) pool[i] = constructParticle(i + 1);
  return pool;
}

void Steer(Particle& p, float a, float b, float timeScale) {
  p.kx = a / 30.0f;
  p.ky = b / 30.0f;
  p.kz = (a + b) / 30.0f * 0.5f;
  p.previousHeading = p.heading;
  p.heading.Between(p.x, p.y, p.z, p.tx, p.ty, p.tz);
  if (p.inertia) {
    const Vec3& before = p.previousHeading;
    p.heading.Accumulate(before.x * before.length, before.y * before.length, before.z * before.length);
  }
  p.x = static_cast<float>(p.x + p.heading.x * p.kx * timeScale);
  p.y = static_cast<float>(p.y + p.heading.y * p.ky * timeScale);
  p.z = static_cast<float>(p.z + p.heading.z * p.kz * timeScale);
  const auto shade = [](float distance) {
    const int32_t c = static_cast<int32_t>(std::fmax(-1e9f, 255.0f - 0.9f * distance)) >> 2;
    return c <= 4 ? 4 : c;
  };
  p.r = shade(p.d0);
  p.g = shade(p.d1);
  p.b = shade(p.d2);
  if (p.life > std::numeric_limits<int32_t>::min()) --p.life;  // leaders never die: it only falls
}

void Attract(Particle& p, const std::array<Leader, Leaders>& leaders) {
  Vec3 sum;
  sum.Between(p.x, p.y, p.z, leaders[0].x, leaders[0].y, leaders[0].z);
  p.d0 = static_cast<float>(sum.length);
  float* distance[] = {&p.d1, &p.d2};
  for (int n = 1; n < Leaders; ++n) {
    Vec3 toward;
    toward.Between(p.x, p.y, p.z, leaders[n].x, leaders[n].y, leaders[n].z);
    *distance[n - 1] = static_cast<float>(toward.length);
    // A leader exactly on the particle pulls in no direction.
    if (toward.length == 0.0) continue;
    const double f = leaders[n].mass / (toward.length * toward.length);
    sum.Accumulate(toward.x * f, toward.y * f, toward.z * f);
  }
  // U |U| with U the unnormalised sum: the unit sum times its length squared.
  const double scale = sum.length * sum.length;
  p.tx = held((sum.x * scale + p.x + p.tx) * 0.5);
  p.ty = held((sum.y * scale + p.y + p.ty) * 0.5);
  p.tz = held((sum.z * scale + p.z + p.tz) * 0.5);
}

void Reseed(Particle& p, const Particle& q, int32_t width, int32_t height) {
  if (std::trunc(q.x) != std::trunc(p.x) && std::trunc(q.y) != std::trunc(p.y) && std::trunc(q.z) != std::trunc(p.z))
    return;
  const int32_t halfHeight = height >> 1, halfWidth = width >> 1;
  const int32_t ry = platform::rand() % (2 * halfHeight + 1) - halfHeight;
  const int32_t rx = platform::rand() % (2 * halfWidth + 1) - halfWidth;
  Vec3 d;
  d.Between(p.x, p.y, p.z, rx, ry, 0.0);
  p.heading = d;
  p.spareHeading = d;
  // The offset's x and y exchanged: the target is (ry - y, rx - x), not the point (rx, ry).
  p.tx = static_cast<float>(ry) - p.y;
  p.ty = static_cast<float>(rx) - p.x;
  p.tz = -p.z;
}

}  // namespace wembrook
