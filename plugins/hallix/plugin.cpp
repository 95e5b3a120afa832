// Entry points of Hallix.svp.
#include "platform/plugin_kit.h"
#include "state.h"

namespace {

// One state serves every entry point, so settings loaded from a file are the ones the next frame
// draws with.
hallix::State state;

int32_t initialise() {
  hallix::start(state);
  return 1;
}

int32_t render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, FrameData* data) {
  // This check comes first because the next call dereferences data; refused arguments return 0
  // with nothing drawn.
  if (!kit::renderArgumentsValid(pixels, width, height, pitch, data)) return 0;
  hallix::renderFrame(state, pixels, width, height, pitch, *data);
  return 1;
}

int32_t saveSettings(const char* file) {
  if (file) hallix::saveSettings(file, state.settings);
  return 1;
}

int32_t loadSettings(const char* file) {
  // A null path keeps the current settings and still reports 1.
  if (file) state.settings = hallix::loadSettings(file);
  return 1;
}

PluginDescriptor descriptor = {
    .version = 0,
    .name = "Hallix :.: 1.01",
    .requiredData = RequireWaveform | RequireSpectrum | AllowEngineEffects,
    .initialise = initialise,
    .render = render,
    .saveSettings = saveSettings,
    .loadSettings = loadSettings,
};

}  // namespace

KELVARA_PLUGIN_EXPORT PluginDescriptor* QueryModule(void) { return &descriptor; }
