// Entry points of Wembrook.dll. The plug-in has no settings and reads no files.
#include "platform/plugin_kit.h"
#include "state.h"

namespace {

wembrook::State state;  // the pool's particles are numbered as the library loads

int32_t initialise() {
  state.ready = wembrook::buildGlowSprite(state.sprite);
  return 1;
}

int32_t render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, FrameData* data) {
  if (!kit::renderArgumentsValid(pixels, width, height, pitch, data)) return 0;
  if (!state.ready) return 0;  // no glow sprite
  return wembrook::renderFrame(state, pixels, width, height, pitch, *data) ? 1 : 0;
}

PluginDescriptor descriptor = {
    .version = 0,
    .name = "Wembrook 1.0",
    .requiredData = RequireWaveform | RequireSpectrum,
    .initialise = initialise,
    .render = render,
    .saveSettings = kit::noSettings,
    .loadSettings = kit::noSettings,
};

}  // namespace

KELVARA_PLUGIN_EXPORT PluginDescriptor* QueryModule(void) { return &descriptor; }
