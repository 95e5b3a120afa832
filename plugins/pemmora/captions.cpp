// Captions: two short texts in the stroke font, written in white along the margins while the
// intro lasts.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "captions.h"
#include "state.h"
#include "stroke_font.h"

namespace pemmora {
namespace {

constexpr uint32_t White = 0xFFFFFF;

enum Outcode { Inside = 0, Left = 1, Right = 2, Above = 4, Below = 8 };

int outcode(int64_t x, int64_t y, int32_t width, int32_t height) {
  int code = Inside;
  if (x < 0) code |= Left;
  else if (x >= width) code |= Right;
  if (y < 0) code |= Above;
  else if (y >= height) code |= Below;
  return code;
}

}  // namespace

bool clipLine(int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1, int32_t width, int32_t height) {
  // Each end outside is moved to the edge it crosses, along the line, in integers.
  for (int round = 0; round < 8; ++round) {
    const int code0 = outcode(x0, y0, width, height), code1 = outcode(x1, y1, width, height);
    if ((code0 | code1) == Inside) return true;
    if (code0 & code1) return false;
    const int code = code0 ? code0 : code1;
    int64_t x, y;
    if (code & Above) {
      y = 0;
      x = x0 + (x1 - x0) * (y - y0) / (y1 - y0);
    } else if (code & Below) {
      y = height - 1;
      x = x0 + (x1 - x0) * (y - y0) / (y1 - y0);
    } else if (code & Left) {
      x = 0;
      y = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    } else {
      x = width - 1;
      y = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    }
    if (code == code0) {
      x0 = x;
      y0 = y;
    } else {
      x1 = x;
      y1 = y;
    }
  }
  return false;
}

void drawLine(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, int64_t x0, int64_t y0,
              int64_t x1, int64_t y1, uint32_t colour) {
  if (!clipLine(x0, y0, x1, y1, width, height)) return;
  const auto at = [&](int64_t x, int64_t y) -> uint32_t& { return pixels[x + y * pitch]; };
  if (y0 == y1) {
    if (x0 > x1) std::swap(x0, x1);
    for (int64_t x = x0; x <= x1; ++x) at(x, y0) = colour;
    return;
  }
  if (x0 == x1) {
    if (y0 > y1) std::swap(y0, y1);
    for (int64_t y = y0; y <= y1; ++y) at(x0, y) = colour;
    return;
  }
  // Stepped along the longer axis; the error term starts at half its length.
  const int64_t dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
  const int64_t sx = x1 > x0 ? 1 : -1, sy = y1 > y0 ? 1 : -1;
  const bool alongX = dx >= dy;
  const int64_t longer = alongX ? dx : dy, shorter = alongX ? dy : dx;
  int64_t error = longer / 2, x = x0, y = y0;
  for (int64_t i = 0; i <= longer; ++i) {
    at(x, y) = colour;
    error -= shorter;
    if (error < 0) {
      error += longer;
      if (alongX) y += sy;
      else x += sx;
    }
    if (alongX) x += sx;
    else y += sy;
  }
}

void drawText(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, const char* text,
              const Quad& quad) {
  const int n = static_cast<int>(std::strlen(text));
  if (n == 0) return;
  // Cells of width w with gaps of 0.3 w: the text spans u = 0..1; v runs down the glyph.
  const double w = 1.0 / (0.3 * (n - 1) + n);
  const auto map = [&](double u, double v, int64_t& x, int64_t& y) {
    const double ax = quad.p0x + v * (quad.p2x - quad.p0x), ay = quad.p0y + v * (quad.p2y - quad.p0y);
    const double bx = quad.p1x + v * (quad.p3x - quad.p1x), by = quad.p1y + v * (quad.p3y - quad.p1y);
    x = static_cast<int64_t>(ax + u * (bx - ax));
    y = static_cast<int64_t>(ay + u * (by - ay));
  };
  for (int j = 0; j < n; ++j) {
    for (const Segment& s : glyph(static_cast<unsigned char>(text[j]))) {
      int64_t x0, y0, x1, y1;
      map(1.3 * w * j + w * s.x1 / 4.0, s.y1 / 4.0, x0, y0);
      map(1.3 * w * j + w * s.x2 / 4.0, s.y2 / 4.0, x1, y1);
      drawLine(pixels, width, height, pitch, x0, y0, x1, y1, White);
    }
  }
}

void drawCaptions(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, int32_t margin) {
  if (width < 1 || height < 1) return;
  const double w = width, h = height, r = margin;
  const double u = static_cast<double>(int64_t{margin} * height / width);  // corner height
  // Bottom to top in the left margin, glyph tops toward the left edge.
  drawText(pixels, width, height, pitch, WebAddressCaption, {7, h - u - 8, 7, u + 8, r - 8, h - u - 8, r - 8, u + 8});
  // Top to bottom in the right margin, glyph tops toward the right edge.
  drawText(pixels, width, height, pitch, NameCaption,
           {w - 8, u + 8, w - 8, h - u - 8, w - r + 8, u + 8, w - r + 8, h - u - 8});
}

}  // namespace pemmora
