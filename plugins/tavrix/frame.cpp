// Start-up and the order of work in one frame.
#include <algorithm>

#include "platform/runtime_random.h"
#include "script/runtime.h"
#include "state.h"

namespace tavrix {

Geometry FrameGeometry(uint32_t* pixels, int32_t width, int32_t fullHeight, int32_t pitch,
                       int32_t letterBox) {
  Geometry g;
  g.pixels = pixels;
  g.width = width;
  g.fullHeight = fullHeight;
  g.pitch = pitch;
  // The visible height is letterBox percent of the width, capped at the full height: 1920x1080
  // with letterBox 50 gives 960 rows and top 60. The product is 64-bit so it cannot overflow
  // before the division.
  g.height = static_cast<int32_t>(std::min<int64_t>(int64_t{width} * letterBox / 100, fullHeight));
  g.top = (fullHeight - g.height) / 2;
  return g;
}

double PreciseMilliseconds() {
  return static_cast<double>(platform::performanceCounter()) * 1000.0 /
         static_cast<double>(platform::performanceFrequency());
}

void Initialise(State& state) {
  // A repeated call stops here, so it neither reseeds the random sequence nor fills the scripts
  // again.
  if (state.initialised) return;
  state.initialised = true;
  platform::srand(platform::tickCount());
  state.scripts.fill();
  state.scripts.requests().open();
}

void renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& data) {
  if (width == 0 || height == 0) return;
  // StepMapScheduler takes its size and time from the state, so frame and now must be set before
  // it runs.
  state.frame = FrameGeometry(pixels, width, height, pitch, state.settings.letterBox);
  state.audio = data;
  state.now = data.milliseconds;
  quarbel::UpdateAudioMeasures(data);
  StepPaletteScheduler(state);
  // With no visible rows, as when letterBox is 0, the palette still advances and ShowPicture still
  // runs.
  const bool visible = state.frame.height > 0;
  if (visible) {
    StepMapScheduler(state);
    if (!state.pictures.matches(width, state.frame.height)) {
      state.pictures.allocate(width, state.frame.height);
    }
    if (!state.decayBuilt) {
      BuildDecayTable(state.decay);
      state.decayBuilt = true;
    }
    // By now the maps and the pictures both have the visible size, even on the frame where it
    // changed.
    ApplyMoveMap(state);
    StepWaveformScheduler(state);
    StepParticles(state);
  }
  ShowPicture(state);
  if (visible) {
    StepSongTitles(state);
    StepScriptOverlay(state);
  }
}

}  // namespace tavrix
