// Entry points of Quenby.svp.
#include "platform/clocks.h"
#include "platform/plugin_kit.h"
#include "state.h"

namespace {

// All four callbacks share this one instance; the polar table, twist sign and frame count carry
// over between renders.
quenby::State state;

int32_t initialise() {
  // The frame counter needs the tick rate to know when a second has added up, so 0 fails the
  // start.
  state.frameRate.frequency = platform::performanceFrequency();
  return state.frameRate.frequency != 0 ? 1 : 0;
}

int32_t render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, FrameData* data) {
  if (!kit::renderArgumentsValid(pixels, width, height, pitch, data)) return 0;
  // False means the polar table could not be allocated; hasTable stays false, so the next render
  // tries again.
  return quenby::renderFrame(state, pixels, width, height, pitch, *data) ? 1 : 0;
}

int32_t saveSettings(const char* file) {
  if (file) quenby::saveSettings(file, state.settings);
  return 1;
}

int32_t loadSettings(const char* file) {
  // The zoom is stored at once but only reaches the picture with the next polar table.
  if (file) state.settings = quenby::loadSettings(file);
  return 1;
}

PluginDescriptor descriptor = {
    .version = 0,
    .name = "Quenby v2.2",
    .requiredData = RequireSpectrum | AllowEngineEffects,
    .initialise = initialise,
    .render = render,
    .saveSettings = saveSettings,
    .loadSettings = loadSettings,
};

}  // namespace

// The descriptor has static storage: the caller must not free it.
KELVARA_PLUGIN_EXPORT PluginDescriptor* QueryModule(void) { return &descriptor; }
