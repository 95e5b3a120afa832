// Entry points of Tavrix.svp, and its second export TavrixAPI.
#include "platform/plugin_kit.h"
#include "script/error_sink.h"
#include "state.h"
#include "tavrix_api_core.h"

namespace {

tavrix::State state;

int32_t initialise() {
  tavrix::Initialise(state);
  return 1;
}

int32_t render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, FrameData* data) {
  if (!kit::renderArgumentsValid(pixels, width, height, pitch, data)) return 0;
  tavrix::renderFrame(state, pixels, width, height, pitch, *data);
  return 1;
}

int32_t saveSettings(const char* file) {
  if (file) tavrix::saveSettings(file, state.settings, state.settingsToWrite);
  return 1;
}

int32_t loadSettings(const char* file) {
  if (!file) return 1;
  tavrix::LoadedSettings loaded = tavrix::loadSettings(file);
  state.settings = loaded.settings;
  state.settingsToWrite = loaded.toWrite;
  quarbel::SetDebugScripts(state.settings.debugScripts);
  quarbel::SetErrorLogBeside(file);
  return 1;
}

// Nothing is released: scripts, maps and the request block stay until the library is unloaded.
int32_t deinitialise() { return 1; }

// The host never forwards clicks; a click shows the names of the scripts in use.
int32_t clicked(int32_t /*x*/, int32_t /*y*/, int32_t /*buttons*/) {
  tavrix::ClickOverlay(state);
  return 1;
}

int32_t receiveQueryInterface(HostQuery* query) {
  state.host = query;
  return 0;
}

PluginDescriptor descriptor = {
    .version = 2,
    .name = "Tavrix",
    .requiredData = RequireWaveform | RequireSpectrum,
    .initialise = initialise,
    .render = render,
    .saveSettings = saveSettings,
    .loadSettings = loadSettings,
    .deinitialise = deinitialise,
    .clicked = clicked,
    .receiveQueryInterface = receiveQueryInterface,
};

}  // namespace

KELVARA_PLUGIN_EXPORT PluginDescriptor* QueryModule(void) { return &descriptor; }

KELVARA_PLUGIN_EXPORT int32_t TavrixAPI(uint32_t type, const char* data, char* result) {
  return tavrix::CallTavrixApi(type, data, result);
}
