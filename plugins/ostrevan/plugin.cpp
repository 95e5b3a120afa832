// Entry points of Ostrevan.svp. The plug-in keeps no settings.
#include <algorithm>
#include <ctime>

#include "ostrevan_state.h"
#include "platform/runtime_random.h"
#include "platform/row_bands.h"

namespace {

ostrevan::OstrevanState ostrevanState;

// Block rows are spread over the machine's cores; the picture is the same for any count.
int fieldThreads() { return platform::processorCount(); }

int32_t initialise() {
  // The oscillators differ from run to run: seeded with the time in seconds.
  platform::srand(static_cast<uint32_t>(std::time(nullptr)));
  ostrevan::initialiseCharges(ostrevanState);
  return 1;
}

int32_t render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, FrameData* frame) {
  ostrevan::measureFrameTime(ostrevanState, frame->milliseconds);
  ostrevan::updateLevels(ostrevanState, *frame);
  ostrevan::moveCharges(ostrevanState, *frame, width, height);
  ostrevan::paintField(ostrevanState.charges, pixels, width, height, pitch, fieldThreads());
  return 1;
}

int32_t saveSettings(const char*) { return 1; }
int32_t loadSettings(const char*) { return 1; }

PluginDescriptor descriptor = {
    0, "Ostrevan v1.0", RequireWaveform | RequireSpectrum,
    initialise, render, saveSettings, loadSettings,
    nullptr, nullptr, nullptr};

}  // namespace

KELVARA_PLUGIN_EXPORT PluginDescriptor* QueryModule(void) { return &descriptor; }
