// Entry points of Orbelle.svp.
#include "platform/plugin_kit.h"
#include "state.h"

namespace {

// Constructed when the library loads (scanning the preset lists), destroyed when it is unloaded
// (after a running map rebuild has stopped).
orbelle::BufferFigureEngine engine;

int32_t render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, FrameData* data) {
  if (!kit::renderArgumentsValid(pixels, width, height, pitch, data)) return 0;
  orbelle::renderFrame(engine, pixels, width, height, pitch, *data);
  return 1;
}

int32_t saveSettings(const char* file) {
  if (!file) return 1;
  engine.finishRebuild();
  engine.SaveListKeys(file);
  return 1;
}

int32_t loadSettings(const char* file) {
  if (!file) return 1;
  engine.finishRebuild();  // the effect list is replaced below
  engine.LoadListKeys(file);
  orbelle::defaultSettingsDir(engine);
  orbelle::scanLists(engine);
  return 1;
}

constexpr PluginDescriptor Descriptor = {
    .version = 0,
    .name = "Orbelle 0.5",
    .requiredData = RequireSpectrum,
    .initialise = kit::nothingToSetUp,
    .render = render,
    .saveSettings = saveSettings,
    .loadSettings = loadSettings,
};
PluginDescriptor descriptor;

}  // namespace

// Fills the descriptor on every call.
KELVARA_PLUGIN_EXPORT PluginDescriptor* QueryModule(void) {
  descriptor = Descriptor;
  return &descriptor;
}
