// Entry points of Zandor.svp. The plug-in keeps no settings; its clock and its generator's seed
// are the calendar clock in whole seconds (the video's time in offline programs).
#include "platform/clocks.h"
#include "platform/plugin_kit.h"
#include "platform/runtime_random.h"
#include "state.h"

namespace {

zandor::State state;

int32_t initialise() {
  platform::srand(static_cast<uint32_t>(platform::calendarSeconds()));
  zandor::initialiseState(state);
  return 1;
}

int32_t render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, FrameData* data) {
  if (!kit::renderArgumentsValid(pixels, width, height, pitch, data)) return 0;
  zandor::renderFrame(state, {pixels, width, height, pitch}, *data, static_cast<int64_t>(platform::calendarSeconds()));
  return 1;
}

PluginDescriptor descriptor = {
    .version = 0,
    .name = "Zandor",
    .requiredData = RequireWaveform | RequireSpectrum | AllowEngineEffects,
    .initialise = initialise,
    .render = render,
    .saveSettings = kit::noSettings,
    .loadSettings = kit::noSettings,
};

}  // namespace

KELVARA_PLUGIN_EXPORT PluginDescriptor* QueryModule(void) { return &descriptor; }
