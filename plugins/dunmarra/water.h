#pragma once
// The water: a damped wave equation on two height buffers, and the floor seen through the
// surface, moved by its slopes and shaded by them.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "floor.h"
#include "platform/row_bands.h"

namespace dunmarra {

// Row a, entry j: the byte j scaled by a / 12, rows 25..31 with a highlight added.
inline constexpr int ShadeRows = 32;
using ShadeTable = std::array<std::array<uint8_t, 256>, ShadeRows>;
void buildShadeTable(ShadeTable& table);

// Rows per thread below which a band is not worth a thread.
inline constexpr int MinimumBandRows = 32;

// Loud drops set cells faster than the damping calms them, and the heights then grow every
// frame. They stop at +-2^28, far beyond any ripple (a drop is at most 31237 deep, a dip 64000),
// so that the wave step's sum of four neighbours and the refraction's slopes and their sum stay
// inside 32 bits, and the slopes can never carry a sample off the floor by wrapping round.
inline constexpr int32_t HeightLimit = 1 << 28;
inline int32_t limitHeight(int32_t h) { return std::clamp(h, -HeightLimit, HeightLimit); }

// One step of the wave equation on the interior cells: heightA becomes the new surface.
void waveStep(Grid<int32_t>& heightA, const Grid<int32_t>& heightB, int threads = 1);
// The step on interior row y (1 .. H - 2) alone, for W >= 3.
void waveStepRow(Grid<int32_t>& heightA, const Grid<int32_t>& heightB, int32_t y);

// Every floor colour (at most 256) through every shade row, each of its four bytes through the
// row, so that shading a pixel is one lookup.
using ShadedColours = std::vector<std::array<uint32_t, 256>>;
ShadedColours shadeColours(std::span<const uint32_t> colours, const ShadeTable& shade);

// The picture at interior cell (x, y) of the surface whose rows y - 1, y and y + 1 are above,
// middle and below: the vertical slope moves the sample sideways, the horizontal one up or down,
// and their sum picks the shade row (16 on flat water).
template <typename FloorCells>
inline uint32_t refractedPixel(const int32_t* above, const int32_t* middle, const int32_t* below, int32_t x,
                               int32_t y, int32_t W, int32_t H, const FloorCells& floor,
                               const ShadedColours& shaded) {
  // Heights within HeightLimit: the slopes and their sum fit 32 bits.
  const int32_t dx = above[x] - below[x];
  const int32_t dy = middle[x - 1] - middle[x + 1];
  const int32_t s = std::clamp((dx + dy + 128) / 4, 0, 63);  // truncated toward zero
  const int32_t sx = std::clamp(x + dx, 0, W - 1);
  const int32_t sy = std::clamp(y + dy, 0, H - 1);
  return shaded[s >> 1][floor.at(sx, sy)];
}

// The floor seen through the surface `height` into the picture. The outermost rows and columns
// are black. `floor.at(x, y)` is a colour index into `colours`.
template <typename FloorCells>
void refract(const Grid<int32_t>& height, const FloorCells& floor, std::span<const uint32_t> colours,
             const ShadeTable& shade, uint32_t* pixels, int32_t pitch, int threads = 1) {
  const int32_t W = height.width, H = height.height;
  const ShadedColours shaded = shadeColours(colours, shade);
  const auto pictureRow = [pixels, pitch](int32_t y) { return pixels + static_cast<ptrdiff_t>(y) * pitch; };
  std::memset(pictureRow(0), 0, sizeof(uint32_t) * W);
  if (H > 1) std::memset(pictureRow(H - 1), 0, sizeof(uint32_t) * W);
  if (H < 3) return;
  platform::forEachRowBand(H - 2, threads, MinimumBandRows, [&](int first, int end) {
    for (int32_t y = first + 1; y < end + 1; ++y) {
      uint32_t* out = pictureRow(y);
      out[0] = 0;
      out[W - 1] = 0;
      const int32_t* above = height.row(y - 1);
      const int32_t* middle = height.row(y);
      const int32_t* below = height.row(y + 1);
      for (int32_t x = 1; x < W - 1; ++x) out[x] = refractedPixel(above, middle, below, x, y, W, H, floor, shaded);
    }
  });
}

// Which code refracts the pool floor: the best the processor has, or one named (for tests; Avx2
// only where the processor has it).
enum class RefractLanes { Best, Plain, Sse2, Avx2 };

// refract() of the pool floor in FloorColours, the same picture bit for bit, four or (AVX2)
// eight pixels at a time.
void refractFloor(const Grid<int32_t>& height, const Floor& floor, const ShadeTable& shade, uint32_t* pixels,
                  int32_t pitch, int threads = 1, RefractLanes lanes = RefractLanes::Best);
// waveStep(heightA, heightB) and then refractFloor(heightA, ...), the same surface and picture,
// in one pass: each row of the picture is drawn as soon as the new surface around it is there,
// while those rows are still in cache.
void stepAndRefract(Grid<int32_t>& heightA, const Grid<int32_t>& heightB, const Floor& floor, const ShadeTable& shade,
                    uint32_t* pixels, int32_t pitch, int threads = 1, RefractLanes lanes = RefractLanes::Best);

}  // namespace dunmarra
