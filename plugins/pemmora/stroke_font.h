#pragma once
// The captions' stroke font: every character code 33..128 is a list of line segments on a 5 x 5
// grid (0..4 across and down, 0 at the glyph's top left); other codes but the space draw the
// fallback glyph.
#include <cstdint>
#include <span>

namespace pemmora {

struct Segment {
  int8_t x1, y1, x2, y2;  // grid steps 0..4
};

// The segments of a character; none for the space.
std::span<const Segment> glyph(unsigned char code);

}  // namespace pemmora
