#pragma once
// Hallix: left and right oscilloscope traces with optional fills, and two circle scopes that sit
// still or wander, in fixed or slowly cycling colours. It only adds pixels; the engine's
// after-effect dims the older ones.
#include <cstdint>

#include "scope.h"
#include "settings.h"
#include "visual_plugin.h"

namespace hallix {

// Everything Hallix keeps between calls.
struct State {
  Settings settings;
  CircleTable circle;
  ColourCycle cycle;
  uint32_t startTime = 0;  // tick count at initialise, ms
  Point wander;            // stays (0, 0) until "CS_move_around" is 1
};

// Tables, the first colours of the cycle and the wander clock.
void start(State& state);

// One frame: both traces, then the circle scopes where the settings want them.
void renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& data);

}  // namespace hallix
