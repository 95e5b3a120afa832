// Entry points of Lumbrix.svp. It keeps no settings.
#include "platform/clocks.h"
#include "platform/plugin_kit.h"
#include "platform/runtime_random.h"
#include "state.h"

namespace {

lumbrix::State state;

int32_t initialise() {
  // Patterns differ from run to run: the generator is seeded with the time in seconds.
  platform::srand(static_cast<uint32_t>(platform::calendarSeconds()));
  lumbrix::start(state);
  return 1;
}

int32_t render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, FrameData* data) {
  if (!kit::renderArgumentsValid(pixels, width, height, pitch, data)) return 0;
  lumbrix::renderFrame(state, pixels, width, height, pitch, *data, platform::tickCount());
  return 1;
}

PluginDescriptor descriptor = {
    .version = 1,
    .name = "Lumbrix",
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
