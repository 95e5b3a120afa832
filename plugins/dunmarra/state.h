#pragma once
// Dunmarra: a tiled pool floor with the music's waveform drawn across it, seen through a
// two-buffer height-field water surface that refracts and shades it. Random drops and a looping
// flyer disturb the water, or, in the other mode, the waveform trace itself.
#include <array>
#include <cstdint>
#include <vector>

#include "floor.h"
#include "settings.h"
#include "water.h"
#include "visual_plugin.h"

namespace dunmarra {

struct State {
  Settings settings;
  ShadeTable shade{};
  Floor floor;
  Grid<int32_t> heightA, heightB;  // heightA is where disturbances go, heightB the surface
  double flyerAngle = 0.0;         // radians, grows by 0.03 per flyer frame
  int32_t flyerCountdown = 0;      // frames until the flyer dips again
  int threads = 1;                 // rows of the water are spread over this many threads
};

// --- disturb.cpp
// How many drops fall this frame for a spectrum sum S (bins 10..254, both channels).
int64_t dropCount(int32_t width, int32_t height, uint32_t spectrumSum, bool toneDown);
// Drops marked in lanes over `threads` threads when there are many; the same cells either way.
void dropRandomly(Grid<int32_t>& height, const FrameData& frame, bool toneDown, int threads = 1);
void flyFlyer(State& state, const FrameData& frame);
// Adds 50 along the trace of the mid waveform.
void traceWaveform(Grid<int32_t>& height, const FrameData& frame);

// --- frame.cpp
void renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& frame);

}  // namespace dunmarra
