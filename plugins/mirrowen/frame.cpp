// Set-up and one Mirrowen frame: dots, scrolling, the effect's mapping, the scaling.
#include "state.h"

namespace mirrowen {

void start(State& state) {
  state.tables = std::make_unique<Tables>();
  Tables& tables = *state.tables;
  buildSineTable(tables.sine);
  buildRootTable(tables.root);
  buildTubeTable(tables.tube);
  buildBowlTable(tables.bowl);
  buildSphereTable(tables.sphere);
  buildWobbleTable(tables.wobble, tables, 20, 10);
  state.textures = std::make_unique<Textures>();
}

void renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& frame) {
  if (!state.tables) start(state);  // render before initialise: set up now rather than crash
  const int32_t effect = advanceFrame(state.frameCounter);
  paintDots(state, frame);
  Textures& t = *state.textures;
  scroll(t.dots, t.scrolled, state.scrollX, state.scrollY);
  // Scroll changes made by the effect show from the next frame on.
  applyEffect(state, effect);
  scaleToScreen(t.shown, pixels, width, height, pitch);
}

}  // namespace mirrowen
