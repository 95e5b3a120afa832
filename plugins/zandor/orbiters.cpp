// Four pairs of sprites circling on the ellipse, turned with the scene, in the changing tint.
#include <cmath>

#include "state.h"

namespace zandor {

void moveAndDrawOrbiters(State& state, const PixelView& frame) {
  const SceneParameters& scene = state.scene;
  for (Orbiter& orbiter : state.orbiters) {
    orbiter.phase += scene.s.value;
    if (orbiter.phase >= 6.2831853) orbiter.phase = 0;
    const double along = std::sqrt(scene.a.value) * std::cos(orbiter.phase) * scene.c.value;
    const double across = scene.c.value * std::sqrt(scene.b.value) * std::sin(orbiter.phase);
    const double alpha = scene.turn + orbiter.number * 0.7853981625;
    const double opposite = alpha + 3.14159265;  // the pair's second sprite, half a turn on
    orbiter.x1 = along * std::cos(alpha) - across * std::sin(alpha);
    orbiter.y1 = across * std::cos(alpha) + along * std::sin(alpha);
    orbiter.x2 = along * std::cos(opposite) - across * std::sin(opposite);
    orbiter.y2 = across * std::cos(opposite) + along * std::sin(opposite);
    blitTinted(frame, state.pictures.orbiter, orbiter.x1, orbiter.y1, scene.tint);
    blitTinted(frame, state.pictures.orbiter, orbiter.x2, orbiter.y2, scene.tint);
  }
}

}  // namespace zandor
