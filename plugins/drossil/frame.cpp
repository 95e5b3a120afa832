// One Drossil frame: time step, tempo, particle motion, depth order and drawing.
#include <algorithm>

#include "platform/runtime_random.h"
#include "state.h"

namespace drossil {
namespace {

constexpr int32_t LongestStep = 200;  // ms

}  // namespace

int32_t frameMilliseconds(uint32_t& lastClock, uint32_t millisecondClock) {
  const uint32_t now = millisecondClock % 1000;
  // A stored 0 gives a step of 1 ms. Otherwise the sum undoes the wrap at each full second: from
  // 950 to 20 it is (20 - 950 + 1000) % 1000 = 70 ms.
  const int32_t step = lastClock == 0 ? 1 : static_cast<int32_t>((now - lastClock + 1000) % 1000);
  lastClock = now;
  return std::min(step, LongestStep);
}

void start(State& state, uint32_t seconds) {
  buildSprites(state.sprites);
  platform::srand(seconds);
  for (int n = 0; n < ParticleCount; ++n) {
    Particle& p = state.particles[n];
    const auto place = [] { return static_cast<float>(platform::rand()) / 32767.0f * 1.5f - 0.75f; };
    p.x = place();
    p.y = place();
    p.z = place();
    p.vx = p.vy = p.vz = 0.0f;
    // Neighbours start 1/1200 of a cycle apart, 25 ms of the 30 s, so the particles do not all
    // leap together.
    p.phase = static_cast<float>(n) * 0.00083333335f;
  }
  state.tracker = TempoTracker{};
  state.initialised = true;
}

void renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& data, uint32_t millisecondClock) {
  const float dt = static_cast<float>(frameMilliseconds(state.lastClock, millisecondClock)) * 0.001f;
  recordFrame(state.tracker, data);
  const float envelope = beatEnvelope(findTempo(state.tracker));

  for (Particle& p : state.particles) behave(p, dt, envelope);
  rebuildGrid(state.grid, state.particles);
  for (Particle& p : state.particles) applyField(state.grid, p, dt);
  // Moving waits for a loop of its own: applyField first takes out the push that rebuildGrid
  // deposited for the particle, which cancels only while its position is unchanged.
  for (Particle& p : state.particles) integrate(p, dt);

  sortFarToNear(state.particles);
  // Tested after the motion, so the particles advance even when there is no area to draw.
  if (width < 1 || height < 1) return;
  drawParticles(state, pixels, width, height, pitch);
}

}  // namespace drossil
