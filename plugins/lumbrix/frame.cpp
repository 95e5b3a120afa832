// Set-up and one Lumbrix frame: bands, colour phases, palette, warp, patterns, show.
#include "state.h"

namespace lumbrix {
namespace {
constexpr double TicksPerMillisecond = 0.04;  // the warps and patterns count ticks of 25 ms
}

void start(State& state) {
  for (Field& field : state.fields) field.fill(0);
  state.current = 0;
  state.palette.fill(0);
  state.peak.fill(1.0f);
  for (int band = 0; band < Bands; ++band) state.parameters.p[band] = 1.0f;
  // Patterns refer to list entries: none may outlive the lists they came from.
  state.ring.reset();
  state.bar.reset();
  state.circle.reset();
  for (auto& slot : state.drifting) slot.reset();
  // The plug-in's folder is the current one: the pictures lie beside the plug-in file.
  state.sprites = loadGreyPictures(".", "lumbrix_particle*.bmp", MaxSprites);
  state.pictures = loadGreyPictures(".", "lumbrix_picture*.bmp", MaxPictures);
}

void renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& frame, uint32_t nowTick) {
  updateBands(state, frame);
  advanceColourPhases(state.parameters);
  buildPalette(state.parameters, state.palette);

  const double t = nowTick * TicksPerMillisecond;
  const WarpCoefficients warp = warpCoefficients(warpForFrame(state.frameCounter), t, state.parameters);
  applyWarp(warp, state.fieldA(), state.fieldB());
  state.current = 1 - state.current;

  runPatterns(state, nowTick);
  showField(state.fieldA(), state.palette, pixels, width, height, pitch);
  ++state.frameCounter;
}

}  // namespace lumbrix
