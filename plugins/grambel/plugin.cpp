// Entry points of Grambel.svp. The plug-in keeps no settings.
#include "platform/plugin_kit.h"
#include "state.h"

namespace {

grambel::State state;  // zero when the library loads

// Has to run before the first render: in the zeroed state all stars sit at the origin and would
// pile up on the centre.
int32_t initialise() {
  grambel::layOutWalk(state);
  return 1;
}

int32_t render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, FrameData* data) {
  // Refused before the state is touched, so such a call neither turns the stars nor advances the
  // colour.
  if (!kit::renderArgumentsValid(pixels, width, height, pitch, data)) return 0;
  grambel::renderFrame(state, pixels, width, height, pitch, *data);
  return 1;
}

PluginDescriptor descriptor = {
    .version = 0,
    .name = "Grambel",
    .requiredData = RequireSpectrum | AllowEngineEffects,
    .initialise = initialise,
    .render = render,
    .saveSettings = kit::noSettings,
    .loadSettings = kit::noSettings,
};

}  // namespace

KELVARA_PLUGIN_EXPORT PluginDescriptor* QueryModule(void) { return &descriptor; }
