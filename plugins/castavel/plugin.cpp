// Entry points of Castavel16.svp. The plug-in keeps no settings; a click starts the picture show.
#include "platform/plugin_kit.h"
#include "platform/row_bands.h"
#include "state.h"

namespace {

castavel::State state;  // zero when the library loads; the tables are built by initialise

int32_t initialise() {
  castavel::initialiseState(state, castavel::PictureFileName);
  state.threads = platform::processorCount();
  return 1;
}

int32_t render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, FrameData* data) {
  if (!kit::renderArgumentsValid(pixels, width, height, pitch, data)) return 0;
  castavel::renderFrame(state, pixels, width, height, pitch, *data);
  return 1;
}

int32_t clicked(int32_t /*x*/, int32_t /*y*/, int32_t /*buttons*/) {
  castavel::startPictureShow(state);
  return 1;
}

PluginDescriptor descriptor = {
    .version = 1,
    .name = "Castavel 1.6",
    .requiredData = RequireWaveform | RequireSpectrum,
    .initialise = initialise,
    .render = render,
    .saveSettings = kit::noSettings,
    .loadSettings = kit::noSettings,
    .deinitialise = kit::nothingToSetUp<0>,
    .clicked = clicked,
    .receiveQueryInterface = kit::ignoreHostQuery,
};

}  // namespace

KELVARA_PLUGIN_EXPORT PluginDescriptor* QueryModule(void) { return &descriptor; }
