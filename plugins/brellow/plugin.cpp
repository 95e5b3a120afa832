// Entry points of Brellow.dll. Its only setting is the version it writes.
#include "platform/plugin_kit.h"
#include "platform/profile.h"
#include "platform/row_bands.h"
#include "state.h"

namespace {

// Carries the frame counter, oscillators and tables from frame to frame; unlocked because the host
// makes one call at a time.
brellow::State state;

// Must precede the first render, which reads the tables and thread count set here.
int32_t initialise() {
  brellow::buildTrigTables(state.trig);
  state.threads = platform::processorCount();
  return 1;
}

// Rejected arguments return before the frame counter moves.
int32_t render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, FrameData* frame) {
  if (!kit::renderArgumentsValid(pixels, width, height, pitch, frame)) return 0;
  brellow::renderFrame(state, pixels, width, height, pitch, *frame);
  return 1;
}

// A null path writes nothing yet reports success.
int32_t saveSettings(const char* file) {
  if (file) platform::profile::writeString(file, "Brellow", "Version", "1.01");
  return 1;
}

// Version 0 ends the record after loadSettings; the later entries stay null.
PluginDescriptor descriptor = {
    .version = 0,
    .name = "Brellow",
    .requiredData = RequireWaveform | RequireSpectrum,
    .initialise = initialise,
    .render = render,
    .saveSettings = saveSettings,
    .loadSettings = kit::noSettings,
};

}  // namespace

KELVARA_PLUGIN_EXPORT PluginDescriptor* QueryModule(void) { return &descriptor; }
