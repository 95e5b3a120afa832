// Entry points of Ferrant.svp.
#include "platform/plugin_kit.h"
#include "state.h"

namespace {

// Kept between calls: the band averages and the span table carry over from one frame to the next.
ferrant::State state;

int32_t initialise() {
  ferrant::start(state);
  // Success even without tex.bmp: the texture then stays empty and frames use FallbackColour.
  return 1;
}

int32_t render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, FrameData* data) {
  // Must come first: the call below dereferences data, and renderFrame clears rows through pixels
  // straight away.
  if (!kit::renderArgumentsValid(pixels, width, height, pitch, data)) return 0;
  ferrant::renderFrame(state, pixels, width, height, pitch, *data);
  return 1;
}

PluginDescriptor descriptor = {
    .version = 1,
    .name = "Ferrant 0.4",
    .requiredData = RequireWaveform | RequireSpectrum,
    .initialise = initialise,
    .render = render,
    .saveSettings = kit::noSettings,
    .loadSettings = kit::noSettings,
    .deinitialise = kit::nothingToSetUp<0>,
    .clicked = kit::ignoreClick,
    .receiveQueryInterface = kit::ignoreHostQuery,
};

}  // namespace

KELVARA_PLUGIN_EXPORT PluginDescriptor* QueryModule(void) { return &descriptor; }
