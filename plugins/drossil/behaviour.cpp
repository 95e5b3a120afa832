// Behaviour and integration: each particle's 30-second cycle. For most of it the particle falls
// and is drawn inward near the floor; late in the cycle it leaps on the beat and circles the
// central column.
#include <algorithm>
#include <cmath>

#include "state.h"

namespace drossil {
namespace {

constexpr float CycleRate = 0.033333335f;  // cycles per second: 30 s per cycle
constexpr float Friction = 1.05f;          // units per second per second
constexpr float ActivePhase = 0.7f;
constexpr float LongestVelocity = 20.0f;

// Slows a particle by `loss` (units per second) without reversing it. A particle at rest stays
// at rest (its direction is undefined).
void slow(Particle& p, float loss) {
  const float speed = std::sqrt(p.vx * p.vx + p.vy * p.vy + p.vz * p.vz);
  if (speed == 0.0f) return;
  const float factor = std::max(0.0f, (speed - loss) / speed);
  p.vx *= factor;
  p.vy *= factor;
  p.vz *= factor;
}

}  // namespace

void behave(Particle& p, float dt, float envelope) {
  p.phase += dt * CycleRate;
  p.phase -= std::floor(p.phase);
  slow(p, Friction * dt);
  if (p.phase > ActivePhase) {
    if (envelope > 0.5f) p.vy = -3.0f * envelope * envelope;  // a leap upward
    if (p.y > -0.5f) {
      if (std::sqrt(p.x * p.x + p.z * p.z) > 0.1f) {  // toward the vertical axis
        p.vx -= p.x * 20.0f * dt;
        p.vz -= p.z * 20.0f * dt;
      }
      slow(p, Friction * 2.0f * dt);
    } else if (p.y < -0.8f) {  // pushed outward near the top
      p.vx += p.x * dt;
      p.vz += p.z * dt;
    }
  } else {
    p.vy += 6.0f * dt;  // falling
    if (p.y > 0.8f) {   // drawn inward near the floor
      const float pull = p.phase * p.phase * dt * 5.0f;
      p.vx -= p.x * pull;
      p.vz -= p.z * pull;
    }
  }
}

void integrate(Particle& p, float dt) {
  p.vx = std::clamp(p.vx, -LongestVelocity, LongestVelocity);
  p.vy = std::clamp(p.vy, -LongestVelocity, LongestVelocity);
  p.vz = std::clamp(p.vz, -LongestVelocity, LongestVelocity);
  p.x += p.vx * dt;
  p.y += p.vy * dt;
  p.z += p.vz * dt;
}

}  // namespace drossil
