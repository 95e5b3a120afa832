#pragma once
// Grambel: ten thousand points laid out as a three-dimensional random walk, mirrored through the
// centre, turned by the treble and zoomed by the bass. Points only add light to one colour
// channel; the engine's after-effect fades the old picture.
#include <cstdint>

#include "visual_plugin.h"

namespace grambel {

inline constexpr int StarCount = 10000;

struct Star {
  float walkX, walkY, walkZ;  // position in the walk (whole numbers)
  float rotX, rotY, rotZ;     // after this frame's rotation; rotZ is not used for drawing
  int32_t screenX, screenY;   // offsets from the picture centre after zooming
};

struct State {
  Star Stars[StarCount];
  int32_t colourChannel;  // 0 blue, 1 green, 2 red
  float tiltAngle;        // degrees
  float spinAngle;        // degrees
};

// Lays the walk out with platform::rand (never seeded: the same walk on every load).
void layOutWalk(State& state);

// One frame: levels from the spectrum, rotation, zoom and the light added for every point.
void renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& data);

}  // namespace grambel
