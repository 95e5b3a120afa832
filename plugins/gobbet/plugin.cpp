// Entry points of Gobbet.svp. The plug-in keeps no settings; its picture is "gobbet.bmp" beside it.
#include "platform/plugin_kit.h"
#include "platform/row_bands.h"
#include "state.h"

namespace {

gobbet::State state;  // zero when the library loads

int32_t initialise() {
  gobbet::initialiseState(state, gobbet::PictureFileName);
  state.threads = platform::processorCount();
  return 1;
}

int32_t render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, FrameData* data) {
  if (!kit::renderArgumentsValid(pixels, width, height, pitch, data)) return 0;
  return gobbet::renderFrame(state, pixels, width, height, pitch, *data);
}

PluginDescriptor descriptor = {
    .version = 0,
    .name = "Gobbet",
    .requiredData = RequireSpectrum,
    .initialise = initialise,
    .render = render,
    .saveSettings = kit::noSettings,
    .loadSettings = kit::noSettings,
};

}  // namespace

KELVARA_PLUGIN_EXPORT PluginDescriptor* QueryModule(void) { return &descriptor; }
