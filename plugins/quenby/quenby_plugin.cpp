// Quenby: a full-screen polar interference pattern driven by three spectrum bands through a
// palette rebuilt every frame, combined with the previous picture in one of four modes.
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/clocks.h"
#include "platform/row_bands.h"
#include "quenby_frame_rate.h"
#include "quenby_settings.h"
#include "quenby_row_shader.h"
#include "quenby_shader.h"
#include "visual_plugin.h"

namespace {

using namespace quenby;

// Everything Quenby keeps between calls. Settings stay 0 until loadSettings, so the pattern is
// flat until then.
struct QuenbyState {
  Settings settings;
  ShaderParameters parameters;
  PolarTable polarTable;
  CombineTable combineTable;  // rebuilt every frame from the palette
  int32_t tableWidth = 0;
  int32_t tableHeight = 0;
  bool hasTable = false;
  FrameRateCounter frameRate;
};

QuenbyState quenby;

// Below this many pixels a second thread costs more than it saves.
constexpr int64_t PixelsPerExtraThread = 64 * 1024;

// Splits the rows over the machine's cores. Every row is computed by the same function whichever
// thread runs it, so the picture does not depend on the split.
void shadeAllRows(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch) {
  const int64_t pixelCount = static_cast<int64_t>(width) * height;
  const int threads = static_cast<int>(
      std::min<int64_t>(platform::processorCount(), 1 + pixelCount / PixelsPerExtraThread));
  platform::forEachRowBand(height, threads, 1, [&](int32_t first, int32_t end) noexcept {
    try {
      shadeRows(pixels, width, pitch, first, end, quenby.polarTable, quenby.parameters,
                quenby.combineTable);
    } catch (const std::bad_alloc&) {
      // Out of memory for a row's working space: those rows keep last frame's picture.
    }
  });
}

int32_t initialise() {
  quenby.frameRate.frequency = platform::performanceFrequency();
  return quenby.frameRate.frequency != 0 ? 1 : 0;
}

int32_t render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, FrameData* data) {
  if (!pixels || !data || width < 0 || height < 0 || pitch < width) return 0;
  const int64_t start = platform::performanceCounter();

  if (!quenby.hasTable || width != quenby.tableWidth || height != quenby.tableHeight) {
    quenby.polarTable.clear();
    quenby.polarTable.shrink_to_fit();
    quenby.hasTable = false;
    try {
      quenby.polarTable = buildPolarTable(width, height, quenby.settings.zoom);
    } catch (const std::bad_alloc&) {
      return 0;
    }
    quenby.tableWidth = width;
    quenby.tableHeight = height;
    quenby.hasTable = true;
  }

  const BandLevels bands = measureBands(*data);
  buildCombineTable(buildPalette(bands, quenby.settings.mode), quenby.settings.mode,
                    quenby.combineTable);
  updateShaderParameters(quenby.parameters, bands, quenby.settings.halfArms);
  shadeAllRows(pixels, width, height, pitch);

  quenby.frameRate.addFrame(platform::performanceCounter() - start);
  if (quenby.settings.fps != 0) drawNumber(pixels, width, height, pitch, quenby.frameRate.shown);
  return 1;
}

int32_t saveSettings(const char* file) {
  if (file) quenby::saveSettings(file, quenby.settings);
  return 1;
}

int32_t loadSettings(const char* file) {
  if (file) {
    // The zoom is stored at once but only reaches the picture with the next polar table.
    quenby.settings = quenby::loadSettings(file);
  }
  return 1;
}

PluginDescriptor descriptor = {
    0, "Quenby v2.2", RequireSpectrum | AllowEngineEffects,
    initialise, render, saveSettings, loadSettings,
    nullptr, nullptr, nullptr,
};

}  // namespace

KELVARA_PLUGIN_EXPORT PluginDescriptor* QueryModule(void) { return &descriptor; }
