// Entry points of Ostrevan.svp. The plug-in keeps no settings.
#include "platform/clocks.h"
#include "platform/plugin_kit.h"
#include "platform/runtime_random.h"
#include "state.h"

namespace {

ostrevan::State state;

int32_t initialise() {
  // The oscillators differ from run to run: seeded with the time in seconds.
  platform::srand(static_cast<uint32_t>(platform::calendarSeconds()));
  ostrevan::initialiseCharges(state);
  return 1;
}

int32_t render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, FrameData* frame) {
  if (!kit::renderArgumentsValid(pixels, width, height, pitch, frame)) return 0;
  ostrevan::renderFrame(state, pixels, width, height, pitch, *frame);
  return 1;
}

PluginDescriptor descriptor = {
    .version = 0,
    .name = "Ostrevan v1.0",
    .requiredData = RequireWaveform | RequireSpectrum,
    .initialise = initialise,
    .render = render,
    .saveSettings = kit::noSettings,
    .loadSettings = kit::noSettings,
};

}  // namespace

KELVARA_PLUGIN_EXPORT PluginDescriptor* QueryModule(void) { return &descriptor; }
