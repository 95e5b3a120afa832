// Entry points of Tharn.svp.
#include "platform/plugin_kit.h"
#include "platform/row_bands.h"
#include "state.h"

namespace {

// Passes the host's calls on to the tharn functions through this one state, which initialise fills
// and render advances.
tharn::State state;

int32_t initialise() {
  state.threads = platform::processorCount();
  tharn::start(state);
  return 1;
}

int32_t render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, FrameData* data) {
  // Refused arguments leave the state alone, so the beat peaks and pulse do not decay for that
  // call.
  if (!kit::renderArgumentsValid(pixels, width, height, pitch, data)) return 0;
  tharn::renderFrame(state, pixels, width, height, pitch, *data);
  return 1;
}

int32_t saveSettings(const char* file) {
  if (file) tharn::saveSettings(file, state.settings);
  return 1;
}

int32_t loadSettings(const char* file) {
  // Replaces all settings at once; a null name keeps the current ones and still returns 1.
  if (file) state.settings = tharn::loadSettings(file);
  return 1;
}

PluginDescriptor descriptor = {
    .version = 0,
    .name = "Tharn v1.1",
    .requiredData = RequireWaveform | RequireSpectrum | AllowEngineEffects,
    .initialise = initialise,
    .render = render,
    .saveSettings = saveSettings,
    .loadSettings = loadSettings,
};

}  // namespace

KELVARA_PLUGIN_EXPORT PluginDescriptor* QueryModule(void) { return &descriptor; }
