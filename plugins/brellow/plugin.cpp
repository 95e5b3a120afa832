// Entry points of Brellow.dll. Its only setting is the version it writes.
#include <algorithm>
#include <cstdio>

#include "brellow_state.h"
#include "platform/profile.h"
#include "platform/row_bands.h"

namespace {

brellow::BrellowState brellowState;

int32_t initialise() {
  brellow::buildTrigTables(brellowState.trig);
  brellowState.threads = platform::processorCount();
  return 1;
}

int32_t render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, FrameData* frame) {
  brellow::renderFrame(brellowState, pixels, width, height, pitch, *frame);
  return 1;
}

int32_t saveSettings(const char* file) {
  char version[16];
  std::snprintf(version, sizeof version, "%.2lf", 1.01);
  platform::profile::writeString(file, "Brellow", "Version", version);
  return 1;
}

int32_t loadSettings(const char*) { return 1; }

PluginDescriptor descriptor = {
    0, "Brellow", RequireWaveform | RequireSpectrum,
    initialise, render, saveSettings, loadSettings,
    nullptr, nullptr, nullptr};

}  // namespace

KELVARA_PLUGIN_EXPORT PluginDescriptor* QueryModule(void) { return &descriptor; }
