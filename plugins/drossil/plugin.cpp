// Entry points of Drossil.dll. The plug-in has no settings.
#include "platform/clocks.h"
#include "platform/plugin_kit.h"
#include "state.h"

namespace {

drossil::State state;

// Set-up answers 0, as the plug-in always has; nothing depends on the value.
int32_t initialise() {
  drossil::start(state, static_cast<uint32_t>(platform::calendarSeconds()));
  return 0;
}

int32_t render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, FrameData* data) {
  if (!kit::renderArgumentsValid(pixels, width, height, pitch, data)) return 0;
  if (!state.initialised) return 0;  // no sprites or particles yet
  drossil::renderFrame(state, pixels, width, height, pitch, *data, platform::millisecondClock());
  return 1;
}

PluginDescriptor descriptor = {
    .version = 0,
    .name = "Drossil v0.2",
    .requiredData = RequireSpectrum,
    .initialise = initialise,
    .render = render,
    .saveSettings = kit::noSettings,
    .loadSettings = kit::noSettings,
};

}  // namespace

KELVARA_PLUGIN_EXPORT PluginDescriptor* QueryModule(void) { return &descriptor; }
