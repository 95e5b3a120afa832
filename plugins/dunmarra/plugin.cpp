// Entry points of Dunmarra.dll. The drop positions come from the runtime generator, never seeded.
#include "platform/plugin_kit.h"
#include "platform/row_bands.h"
#include "state.h"

namespace {

// One instance serves all the entry points below, so settings, floor and water surfaces carry over
// from call to call.
dunmarra::State state;

int32_t initialise() {
  // The shade rows start out all zero, so this has to run before the first frame is drawn.
  dunmarra::buildShadeTable(state.shade);
  state.threads = platform::processorCount();
  return 1;
}

int32_t render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, FrameData* data) {
  // Refused arguments return 0 before the frame data is dereferenced or the state touched.
  if (!kit::renderArgumentsValid(pixels, width, height, pitch, data)) return 0;
  dunmarra::renderFrame(state, pixels, width, height, pitch, *data);
  return 1;
}

int32_t saveSettings(const char* file) {
  if (file) dunmarra::saveSettings(file, state.settings);
  return 1;
}

int32_t loadSettings(const char* file) {
  // Replaces the whole struct, including the absent marks that the next save works from.
  if (file) state.settings = dunmarra::loadSettings(file);
  return 1;
}

PluginDescriptor descriptor = {
    .version = 0,
    .name = "Dunmarra",
    .requiredData = RequireSpectrum,
    .initialise = initialise,
    .render = render,
    .saveSettings = saveSettings,
    .loadSettings = loadSettings,
};

}  // namespace

KELVARA_PLUGIN_EXPORT PluginDescriptor* QueryModule(void) { return &descriptor; }
