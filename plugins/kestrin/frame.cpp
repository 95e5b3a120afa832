// One Kestrin frame, and the settings it reads on start and on a click.
#include "state.h"

namespace kestrin {

// Sets up the state once, then draws each frame from the settings last read. The pulse is worked
// out before any layer, since the sphere's radius and the outline that hides rings and dots both
// depend on it.
void rereadSettings(State& state) {
  if (!state.settingsPath.empty()) state.settings = readAndWriteBack(state.settingsPath);
}

void start(State& state) {
  if (state.initialised) return;
  state.layers = Layers{};
  state.initialised = true;
  rereadSettings(state);
}

void renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& audio) {
  // A zero width would divide by zero in pulse, a zero height in drawDots.
  if (width == 0 || height == 0) return;
  const Canvas canvas{pixels, width, height, pitch};
  const Settings& settings = state.settings;
  const Frame frame{canvas, audio, settings, width / 2, height / 2, pulse(settings, audio, width)};
  if (settings.sphereVisible != 0) drawSphere(state.layers, frame);
  drawRings(state.layers, frame);
  if (settings.dotsVisible != 0) drawDots(state.layers, frame);
}

}  // namespace kestrin
