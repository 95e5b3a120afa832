// One Brellow frame: pick the effect, build the new picture from the previous one, draw the traces.
#include <algorithm>
#include <cstring>

#include "state.h"

namespace brellow {

int32_t advanceFrameCounter(int32_t& frameCounter) {
  if (++frameCounter > LastFrameOfCycle) frameCounter = 0;
  return frameCounter / FramesPerEffect;
}

void applyEffect(State& state, int32_t effect, const PreviousPicture& previous, uint32_t* work) {
  const int32_t width = previous.width, height = previous.height;
  RotateZoomOscillators& oscillators = state.oscillators;
  switch (effect) {
    case 0:  // clear: only the traces are left
      break;
    case 1:
      blur(previous, work);
      break;
    case 2:  // zoom out toward the top centre
      rotateZoom(oscillators, {0.0, 96000, 253, width / 2, 0, false}, previous, work, state.threads);
      break;
    case 3:
      ripple(previous, state.trig, state.ripple, work, state.threads);
      break;
    case 4:  // zoom in about the centre
      rotateZoom(oscillators, {0.0, 107000, 250, width / 2, height / 2, false}, previous, work, state.threads);
      break;
    case 5:  // wobble: oscillating angle and zoom
      rotateZoom(oscillators, {0.0, 0, 250, width / 2, height / 2, true}, previous, work, state.threads);
      break;
    case 6:
      splitAndBlur(previous, work);
      break;
    default:  // 7, fade: every pixel in place at 250/256
      rotateZoom(oscillators, {0.0, 100000, 250, width / 2, 0, false}, previous, work, state.threads);
      break;
  }
}

void renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& frame) {
  const int32_t effect = advanceFrameCounter(state.frameCounter);
  if (width < 1 || height < 1) return;

  WorkPicture& work = state.work;
  if (work.width != width || work.height != height) {
    work.width = width;
    work.height = height;
    work.cells.resize(static_cast<size_t>(width) * height);
  }
  std::fill(work.cells.begin(), work.cells.end(), 0u);

  applyEffect(state, effect, PreviousPicture{pixels, width, height, pitch}, work.cells.data());

  for (int32_t row = 0; row < height; ++row)
    std::memcpy(pixels + static_cast<ptrdiff_t>(row) * pitch, &work.cells[static_cast<size_t>(row) * width],
                sizeof(uint32_t) * width);
  drawTraces(pixels, width, height, pitch, frame);
}

}  // namespace brellow
