// One frame of Gobbet: bands, palette, the stretched picture and the four warped regions.
#include <cmath>

#include "platform/row_bands.h"
#include "state.h"

namespace gobbet {

namespace {

constexpr int MinimumRowsPerThread = 64;

int32_t sumOfBins(const FrameData& frame, int first, int last) {
  int32_t sum = 0;
  for (int c = 0; c < AudioChannels; ++c)
    for (int bin = first; bin <= last; ++bin) sum += frame.spectrum[c][bin];
  return sum;
}

struct Region {
  int map;
  int32_t sx, sy, px, py;
};

// The four regions, in drawing order: two bass bulges side by side (A, B) drifting a little,
// a middle-driven band (C) and a treble-driven band across the top (D).
std::array<Region, 4> regions(const Bands& b, int32_t fc) {
  const int32_t sxC = static_cast<int32_t>(120 * std::sin(b.b2 * 0.16666666666666666 + b.b1 * 0.07692307692307693));
  const int32_t syC = static_cast<int32_t>(100 * std::sin(b.b3 * 0.05 + b.b2 * 0.06666666666666667));
  return {{{0, b.b1 / 2, b.b1 / 3, static_cast<int32_t>(58 + 5 * std::sin(0.05 * fc)),
            static_cast<int32_t>(68 + 3 * std::cos(0.05263157894736842 * fc))},
           {0, b.b1 / 2, b.b1 / 3, static_cast<int32_t>(138 - 5 * std::sin(0.05 * fc)),
            static_cast<int32_t>(68 - 3 * std::cos(0.05263157894736842 * fc))},
           {1, sxC, syC, 50, 145},
           {2, b.b3, b.b3, 55, 20}}};
}

}  // namespace

void updateBands(Bands& bands, const FrameData& frame) {
  bands.b1 = (sumOfBins(frame, 0, 4) / 5 + 4 * bands.b1) / 5;
  bands.b2 = (sumOfBins(frame, 15, 29) / 10 + 10 * bands.b2) / 11;
  bands.b3 = (sumOfBins(frame, 50, 119) / 10 + 10 * bands.b3) / 11;
}

void updatePalette(State& state) {
  const Bands& b = state.bands;
  const int32_t turn = (b.b1 + b.b2 + b.b3) / 10;
  // Treble above 256 makes l negative: saturation below 0 and value above 1 (see toPixel).
  const int32_t l = 256 - b.b3;
  for (int e = 0; e < PaletteSize; ++e) {
    HueColour& colour = state.colours[static_cast<size_t>(e)];
    colour.hue = (colour.hue + turn) % WheelSize;
    const HueColour shown{colour.hue, l * colour.s / 256, 1 - l * (1 - colour.v) / 256};
    state.palette[static_cast<size_t>(e)] = toPixel(state.wheel, shown);
  }
}

int32_t renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                    const FrameData& frame) {
  if (state.failed) return 0;
  if (width <= 0 || height <= 0) return 1;  // nothing to draw, and no size to divide by
  if (width != state.mapWidth || height != state.mapHeight) {
    state.mapWidth = width;
    state.mapHeight = height;
    buildVectorMaps(state.maps, width, height);
  }
  updateBands(state.bands, frame);
  updatePalette(state);

  const Canvas canvas{pixels, width, height, pitch, 0xFFFF / width, 0xFFFF / height,
                      state.palette.data(), state.picture.data()};
  const std::array<Region, 4> warped = regions(state.bands, state.frameCounter);
  // Each band of rows gets the picture and then the regions in their order, so a pixel sees the
  // same sequence of writes as in one pass.
  platform::forEachRowBand(height, state.threads, MinimumRowsPerThread, [&](int first, int end) {
    drawPicture(canvas, first, end);
    for (const Region& r : warped)
      drawWarpedRegion(canvas, state.maps[static_cast<size_t>(r.map)], r.sx, r.sy, r.px, r.py, first, end);
  });
  state.frameCounter = static_cast<int32_t>(static_cast<uint32_t>(state.frameCounter) + 1);  // wraps
  return 1;
}

}  // namespace gobbet
