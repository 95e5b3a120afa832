// The five effects, 500 frames each in a 2500-frame cycle: a wobbling tube rebuilt every frame,
// a bowl, a turning sphere, a fixed wobbling tube and a perspective tube.
#include <cmath>

#include "state.h"

namespace mirrowen {
namespace {

constexpr double TubeZoom = 1.42;
constexpr double TravelLoop = 1024;  // texels of travel before it starts over

// Scroll positions only matter modulo 256; kept there so that they never overflow.
int32_t wrapped(int32_t scroll) { return scroll & 255; }

}  // namespace

int32_t advanceFrame(uint32_t& frameCounter) {
  ++frameCounter;
  return static_cast<int32_t>(frameCounter / FramesPerEffect % EffectCount);
}

void applyEffect(State& state, int32_t effect) {
  Textures& t = *state.textures;
  Tables& tables = *state.tables;
  switch (effect) {
    case 0:
      state.angle += 0.1;
      state.scrollX = wrapped(state.scrollX + 3);
      // The phase is only used modulo 1024: taken there through 64 bits, so that it cannot
      // overflow however long the plug-in runs.
      buildWobbleTable(tables.liveWobble, tables, static_cast<int32_t>(std::sin(state.angle * 0.1) * 120),
                       static_cast<int32_t>(static_cast<int64_t>(state.angle * 20) & 1023));
      lookup(t.scrolled, tables.liveWobble, t.shown);
      break;
    case 1:
      state.angle += 0.2;
      state.travel += (std::sin(state.angle) + 0.6) * -4;
      if (state.travel < 0) state.travel += TravelLoop;
      state.scrollY = static_cast<int32_t>(state.travel);
      lookup(t.scrolled, tables.bowl, t.mapped);
      rotozoom(t.mapped, t.shown, state.spin, TubeZoom);
      break;
    case 2:
      state.angle += 0.02;
      state.scrollX = wrapped(state.scrollX + 2);
      rotozoom(t.scrolled, t.mapped, state.angle, 1);
      lookup(t.mapped, tables.sphere, t.shown);
      break;
    case 3:
      state.angle += 0.2;
      state.scrollY = wrapped(state.scrollY + 1);
      state.scrollX = wrapped(state.scrollX + 3);
      state.spin += 0.01;
      lookup(t.scrolled, tables.wobble, t.mapped);
      rotozoom(t.mapped, t.shown, state.spin, TubeZoom);
      break;
    default:
      state.angle += 0.2;
      state.travel += (std::sin(state.angle) + 0.6) * 4;
      if (state.travel > TravelLoop) state.travel -= TravelLoop;
      state.scrollY = static_cast<int32_t>(state.travel);
      lookup(t.scrolled, tables.tube, t.mapped);
      rotozoom(t.mapped, t.shown, state.spin, TubeZoom);
      break;
  }
}

}  // namespace mirrowen
