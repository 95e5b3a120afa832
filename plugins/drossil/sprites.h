#pragma once
// Sprite stamping: a 128 x 128 sprite walked in 16.16 fixed point over a rectangle of the
// picture, either multiplying the picture (the shadow) or adding a colour (the glow).
#include <cstdint>
#include <vector>

#include "state.h"

namespace drossil {

// The rectangle of a sprite of size s (in screen units, 2 across the picture) centred at the
// screen point (x, y): g = s W / 2 by d = s H / 2 pixels. False when nothing of it is drawn: a
// size of 0.0001 or less, no pixel inside the picture, or a particle so near the eye that the
// rectangle would pass a million pixels.
bool planStamp(float x, float y, float size, int32_t width, int32_t height, Stamp& stamp);
// How eight picture columns read their texels with a byte shuffle: the 16 texels of a row
// from `base` on, and for pixel pairs 01, 23, 45, 67 the shuffle that puts each pixel's texel
// into its red, green and blue 16-bit lanes (0 into the top byte's). base < 0: the eight texel
// columns are not within 16 of each other in rising order, so they are read one by one.
struct ShuffleChunk {
  int32_t base;
  alignas(16) uint8_t pairs[4][16];
};
// Working space of one thread's stamps, kept across stamps.
struct StampScratch {
  std::vector<int32_t> texelColumn;  // the texel column of every covered picture column
  std::vector<int32_t> runStart;     // where the texel columns start again from 0
  std::vector<ShuffleChunk> chunks;  // every whole eight columns from the first, when shuffling
  // For each rising stretch, 129 columns: where the texel columns first reach 0, 1, .. 128.
  std::vector<int32_t> reaches;
};
// The code that walks the texels: plain C++, SSE2 (the baseline) or SSSE3's byte shuffle, which
// is chosen when the processor has it. Every one draws the same picture.
enum class StampCode { Plain, Sse2, Ssse3 };
bool stampCodeAvailable(StampCode code);
// For tests: from now on stamps use `code` (false, and no change, when it is not available).
bool useStampCode(StampCode code);
// Applies the rows firstRow .. endRow - 1 of the picture that the stamp covers.
void applyStamp(const Stamp& stamp, uint32_t* pixels, int32_t pitch, int32_t firstRow, int32_t endRow,
                StampScratch& scratch);

}  // namespace drossil
