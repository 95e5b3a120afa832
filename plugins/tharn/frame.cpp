// One Tharn frame: beats, camera, wall texture and shape, then the traced grid and its blocks.
#include <cmath>

#include "platform/row_bands.h"
#include "state.h"

namespace tharn {

// Prepares the periods and wall pictures once, then turns each FrameData into pixels. Beat
// detection runs first because its pulse drives both the camera and the texture brightness.
// Tracing then needs the camera and shape, and the blocks need the traced grid and the blended
// texture.
void start(State& state) {
  drawPeriods(state.periods);
  state.pictures = loadPictures();
}

void renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& frame) {
  const Settings& settings = state.settings;
  const float time = static_cast<float>(frame.milliseconds) * 0.028571429f;  // one unit per 35 ms
  detectBeats(state.beats, frame, settings.bassCutoff);
  const float pulse = state.beats.pulse;
  state.camera = placeCamera(time, pathJump(time, settings.directionChangeTime), state.periods, settings, pulse);
  crossFade(state.blended, state.pictures, time, state.periods, settings, pulse);
  buildShape(state.shape, time, state.periods, settings);

  // Only whole blocks are drawn: 645 x 485 pixels give 80 x 60 blocks, and the last 5 columns and
  // 5 rows stay untouched.
  const int32_t gw = width / BlockSize, gh = height / BlockSize;
  if (gw == 0 || gh == 0) return;  // no whole block to draw
  state.grid.resize(gw + 1, gh + 1);
  // Swings between 200 and 600.
  const float twist = std::cos(time * 3.142f / static_cast<float>(state.periods[2])) * 200 + 400;
  const TraceView view{state.camera, state.shape, twist, settings.raytraceFov, settings.bassFalloff};
  platform::forEachRowBand(gh + 1, state.threads, 8, [&](int32_t first, int32_t end) {
    traceRows(state.grid, gw, gh, view, first, end);
  });
  const PixelView canvas{pixels, width, height, pitch};
  // Needs the whole grid traced: a band's last block row also reads the sample row below it.
  platform::forEachRowBand(gh, state.threads, 4, [&](int32_t first, int32_t end) {
    drawBlockRows(canvas, state.grid, state.blended, first, end);
  });
}

}  // namespace tharn
