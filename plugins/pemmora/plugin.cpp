// Entry points of Pemmora.dll. The plug-in has no settings.
#include "platform/clocks.h"
#include "platform/plugin_kit.h"
#include "state.h"

namespace {

// Gives the host a descriptor whose callbacks share this one state: initialise takes the first
// counter reading, and render turns the time since the last reading into the next frame's step.
pemmora::State state;

// Dropping the high half is harmless across a wrap: from 0xFFFFFF00 to 0x00000100 still counts 512
// ticks.
uint32_t counterNow() { return static_cast<uint32_t>(platform::performanceCounter()); }

int32_t initialise() {
  state.previousCounter = counterNow();
  pemmora::start(state);
  return 1;
}

int32_t render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, FrameData* data) {
  // A refused call returns before previousCounter moves, so the next drawn frame's dt also spans
  // the skipped time, up to LongestFrame.
  if (!kit::renderArgumentsValid(pixels, width, height, pitch, data)) return 0;
  if (!state.ready) return 0;
  const uint32_t now = counterNow();
  const double dt = pemmora::frameSeconds(state.previousCounter, now,
                                          static_cast<uint32_t>(platform::performanceFrequency()));
  state.previousCounter = now;
  pemmora::renderFrame(state, pixels, width, height, pitch, *data, dt);
  return 1;
}

PluginDescriptor descriptor = {
    .version = 3,
    .name = "Pemmora v0.1 (2001/10/02)",
    .requiredData = RequireWaveform | RequireSpectrum,
    .initialise = initialise,
    .render = render,
    .saveSettings = kit::noSettings,
    .loadSettings = kit::noSettings,
    .deinitialise = kit::nothingToSetUp,
    .clicked = kit::ignoreClick,
    .receiveQueryInterface = kit::ignoreHostQuery,
};

}  // namespace

KELVARA_PLUGIN_EXPORT PluginDescriptor* QueryModule(void) { return &descriptor; }
