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
// Working space of one thread's stamps, kept across stamps.
struct StampScratch {
  std::vector<int32_t> texelColumn;  // the texel column of every covered picture column
  std::vector<int32_t> runStart;     // where the texel columns start again from 0
};
// Applies the rows firstRow .. endRow - 1 of the picture that the stamp covers.
void applyStamp(const Stamp& stamp, uint32_t* pixels, int32_t pitch, int32_t firstRow, int32_t endRow,
                StampScratch& scratch);

}  // namespace drossil
