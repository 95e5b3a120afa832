// Entry points of Kestrin.dll.
#include "platform/plugin_kit.h"
#include "state.h"

namespace {

// Forwards the engine's calls to one state that holds the settings path, the settings and the
// layers. Loading only stores the path, so it has to arrive before initialise for the first frame
// to have settings; otherwise every switch stays 0 and nothing is drawn until a click reads the
// file.
kestrin::State state;

int32_t initialise() {
  // Repeated calls change nothing, as start returns early once initialised.
  kestrin::start(state);
  return 1;
}

int32_t render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, FrameData* data) {
  if (!kit::renderArgumentsValid(pixels, width, height, pitch, data)) return 0;
  kestrin::renderFrame(state, pixels, width, height, pitch, *data);
  return 1;
}

// The path is kept and read in initialise and on every click.
int32_t loadSettings(const char* file) {
  if (file) state.settingsPath = file;
  return 1;
}

int32_t clicked(int32_t /*x*/, int32_t /*y*/, int32_t /*buttons*/) {
  kestrin::rereadSettings(state);
  return 1;
}

int32_t receiveQueryInterface(HostQuery* query) {
  state.query = query;
  return 1;
}

PluginDescriptor descriptor = {
    .version = 2,
    .name = "Kestrin",
    .requiredData = RequireSpectrum | AllowEngineEffects,
    .initialise = initialise,
    .render = render,
    .saveSettings = kit::noSettings,
    .loadSettings = loadSettings,
    .deinitialise = kit::nothingToSetUp,
    .clicked = clicked,
    .receiveQueryInterface = receiveQueryInterface,
};

}  // namespace

KELVARA_PLUGIN_EXPORT PluginDescriptor* QueryModule(void) { return &descriptor; }
