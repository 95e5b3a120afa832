#pragma once
// Quenby: a full-screen polar interference pattern driven by three spectrum bands through a
// palette rebuilt every frame, combined with the previous picture in one of four modes.
#include <cstdint>

#include "frame_rate.h"
#include "row_shader.h"
#include "settings.h"
#include "shader.h"
#include "visual_plugin.h"

namespace quenby {

// Everything Quenby keeps between calls.
struct State {
  Settings settings;
  ShaderParameters parameters;
  PolarTable polarTable;
  CombineTable combineTable;  // rebuilt every frame from the palette
  int32_t tableWidth = 0;
  int32_t tableHeight = 0;
  bool hasTable = false;
  FrameRateCounter frameRate;
};

// One frame: the polar table for a new size, palette and parameters from the bands, every row
// shaded, then the counter. False when the polar table could not be allocated (nothing drawn).
bool renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& data);

}  // namespace quenby
