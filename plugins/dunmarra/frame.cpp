// One Dunmarra frame: floor, wave step, the floor seen through the water, disturbances.
#include <utility>

#include "state.h"

namespace dunmarra {

void renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& frame) {
  if (width <= 0 || height <= 0) return;
  if (width != state.floor.width() || height != state.floor.height()) {
    // A new size starts the water flat.
    state.floor.resize(width, height);
    state.heightA.reset(width, height);
    state.heightB.reset(width, height);
  }
  state.floor.drawWaveform(frame);
  // The new surface, and the picture written straight from it; its border stays black.
  stepAndRefract(state.heightA, state.heightB, state.floor, state.shade, pixels, pitch, state.threads);
  // The new surface becomes heightB; the older one, in heightA, takes the disturbances and is
  // overwritten by the next wave step.
  std::swap(state.heightA, state.heightB);

  const Settings& settings = state.settings;
  if (settings.waterMarra != 0) {
    traceWaveform(state.heightA, frame);
    return;
  }
  dropRandomly(state.heightA, frame, settings.toneDown != 0, state.threads);
  if (settings.flyer != 0) flyFlyer(state, frame);
}

}  // namespace dunmarra
