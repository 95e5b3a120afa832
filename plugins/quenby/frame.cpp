// One Quenby frame.
#include <algorithm>
#include <new>

#include "platform/clocks.h"
#include "platform/row_bands.h"
#include "state.h"

namespace quenby {
namespace {

// Below this many pixels a second thread costs more than it saves.
constexpr int64_t PixelsPerExtraThread = 64 * 1024;

// Splits the rows over the machine's cores. Every row is computed by the same function whichever
// thread runs it, so the picture does not depend on the split.
void shadeAllRows(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch) {
  const int64_t pixelCount = static_cast<int64_t>(width) * height;
  const int threads = static_cast<int>(
      std::min<int64_t>(platform::processorCount(), 1 + pixelCount / PixelsPerExtraThread));
  platform::forEachRowBand(height, threads, 1, [&](int32_t first, int32_t end) noexcept {
    try {
      shadeRows(pixels, width, pitch, first, end, state.polarTable, state.parameters,
                state.combineTable);
    } catch (const std::bad_alloc&) {
      // Out of memory for a row's working space: those rows keep last frame's picture.
    }
  });
}

}  // namespace

bool renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& data) {
  const int64_t start = platform::performanceCounter();

  if (!state.hasTable || width != state.tableWidth || height != state.tableHeight) {
    state.polarTable.clear();
    state.polarTable.shrink_to_fit();
    state.hasTable = false;
    try {
      state.polarTable = buildPolarTable(width, height, state.settings.zoom, platform::processorCount());
    } catch (const std::bad_alloc&) {
      return false;
    }
    state.tableWidth = width;
    state.tableHeight = height;
    state.hasTable = true;
  }

  const BandLevels bands = measureBands(data);
  buildCombineTable(buildPalette(bands, state.settings.mode), state.settings.mode,
                    state.combineTable);
  updateShaderParameters(state.parameters, bands, state.settings.halfArms());
  shadeAllRows(state, pixels, width, height, pitch);

  state.frameRate.addFrame(platform::performanceCounter() - start);
  if (state.settings.fps != 0) drawNumber(pixels, width, height, pitch, state.frameRate.shown);
  return true;
}

}  // namespace quenby
