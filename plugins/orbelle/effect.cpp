// The per-frame effect: every pixel of the working picture takes its colour from the source pixel
// its map names, softened by a small blur and darkened by the effect's fade.
#include <array>

#include "platform/row_bands.h"
#include "state.h"

namespace orbelle {
namespace {

// Moves the schedule on by one frame; at the end of an effect's duration the next record with a
// non-zero duration becomes current (none found: the index stays where it was).
void advanceSchedule(FigureEngine& e) {
  ++e.framesInEffect;
  if (e.framesInEffect < e.effects[e.currentEffect].effect.duration) return;
  const size_t count = e.effects.size();
  size_t index = e.currentEffect;
  for (size_t step = 0; step < count; ++step) {
    index = (index + 1) % count;
    if (e.effects[index].effect.duration != 0) break;
  }
  e.currentEffect = index;
  e.currentMap = e.effects[index].map.get();
  e.framesInEffect = 0;
  e.effectT = e.effects[index].effect.extra;
}

// avg - fade in the low eight bits when avg > fade, else 0, for every channel average 0..255.
// A negative fade wraps, as the stored byte does.
std::array<uint32_t, 256> fadeTable(int32_t fade) {
  std::array<uint32_t, 256> table{};
  for (int32_t average = 0; average < 256; ++average)
    table[static_cast<size_t>(average)] =
        average > fade ? (static_cast<uint32_t>(average) - static_cast<uint32_t>(fade)) & 0xFF : 0;
  return table;
}

}  // namespace

void BufferFigureEngine::ApplyEffect() {
  if (bufferA.empty() || !currentMap || rebuildBusy() || effects.empty()) return;
  advanceSchedule(*this);
  // A record without a map stops the effect until the next rebuild; a map of another size is
  // never used.
  if (!currentMap || currentMap->width != width || currentMap->height != height) return;
  const int32_t W = width, H = height;
  const std::array<uint32_t, 256> faded = fadeTable(effects[currentEffect].effect.fade);

  // Buffer A: the picture inside its outer frame; its own frame stays 0 from its allocation, so
  // sources next to it read black.
  for (int32_t row = 1; row < H - 1; ++row)
    std::copy(pixels + static_cast<ptrdiff_t>(row) * pitch + 1,
              pixels + static_cast<ptrdiff_t>(row) * pitch + W - 1,
              bufferA.begin() + static_cast<ptrdiff_t>(row) * W + 1);
  for (int32_t column = 0; column < W; ++column) {
    pixels[column] = 0;
    pixels[static_cast<ptrdiff_t>(H - 1) * pitch + column] = 0;
  }
  for (int32_t row = 0; row < H; ++row) {
    pixels[static_cast<ptrdiff_t>(row) * pitch] = 0;
    pixels[static_cast<ptrdiff_t>(row) * pitch + W - 1] = 0;
  }

  // Every pixel inside the outer frame (rows 1 .. H - 2, columns 1 .. W - 2) is worked and
  // written straight into the picture; all reads are from buffer A. Every source and its four
  // neighbours lie inside the buffer (the map build's range check). Sums are formed on packed
  // words, red with blue and green apart: at most 8 x 255 per channel, no carries.
  const uint32_t* a = bufferA.data();
  const int32_t* map = currentMap->source.data();
  uint32_t* picture = pixels;
  const int32_t stride = pitch;
  platform::forEachRowBand(std::max(0, H - 2), threads, 64, [&](int first, int end) {
    for (int32_t row = first + 1; row < end + 1; ++row) {
      const int32_t* sources = map + static_cast<ptrdiff_t>(row) * W;
      uint32_t* out = picture + static_cast<ptrdiff_t>(row) * stride;
      for (int32_t column = 1; column < W - 1; ++column) {
        const ptrdiff_t s = sources[column];
        const uint32_t c = a[s], l = a[s - 1], r = a[s + 1], u = a[s - W], d = a[s + W];
        const uint32_t redBlue = 4 * (c & 0xFF00FF) + (l & 0xFF00FF) + (r & 0xFF00FF) +
                                 (u & 0xFF00FF) + (d & 0xFF00FF);
        const uint32_t green = 4 * (c & 0xFF00) + (l & 0xFF00) + (r & 0xFF00) + (u & 0xFF00) +
                               (d & 0xFF00);
        out[column] = faded[(redBlue >> 19) & 0xFF] << 16 | faded[(green >> 11) & 0xFF] << 8 |
                      faded[(redBlue & 0x7FF) >> 3];
      }
    }
  });
}

void BufferFigureEngine::PutPixel(int32_t x, int32_t y, uint32_t colour) {
  if (x < 0 || x >= width || y < 0 || y >= height) return;
  pixels[static_cast<ptrdiff_t>(y) * pitch + x] = colour;
}

bool BufferFigureEngine::RebuildMaps() { return rebuildHere(); }

BufferFigureEngine::~BufferFigureEngine() = default;

}  // namespace orbelle
