/*
 * Advances the shared state by one frame, then paints the picture from it.
 */
#include "platform/row_bands.h"
#include "state.h"

namespace ostrevan {

void renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& frame) {
  measureFrameTime(state, frame.milliseconds);
  updateLevels(state, frame);
  moveCharges(state, frame, width, height);
  // Painting receives only the charges, so time and levels affect the picture solely through them.
  paintField(state.charges, pixels, width, height, pitch, platform::processorCount());
}

}  // namespace ostrevan
