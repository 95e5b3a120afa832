#pragma once
// Captions' helpers: the texts, a quadrilateral to write into, and the clipped line routine.
#include <cstdint>

namespace pemmora {

// The left caption: a web address under the reserved ".example" domain (it names no real site),
// padded with two spaces to eleven characters.
inline constexpr char WebAddressCaption[] = "a.example  ";
inline constexpr char NameCaption[] = "Pemmora 0.1";

// A text's cell u = 0..1 (along the text) by v = 0..1 (down the glyphs) maps bilinearly onto
// P0 (u 0, v 0), P1 (u 1, v 0), P2 (u 0, v 1), P3 (u 1, v 1) in picture pixels.
struct Quad {
  double p0x, p0y, p1x, p1y, p2x, p2y, p3x, p3y;
};

// Moves each end that lies outside the picture to the edge along the line; false when the line
// misses the picture.
bool clipLine(int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1, int32_t width, int32_t height);
// A line with both ends drawn, clipped to the picture.
void drawLine(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, int64_t x0, int64_t y0,
              int64_t x1, int64_t y1, uint32_t colour);
void drawText(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, const char* text,
              const Quad& quad);

}  // namespace pemmora
