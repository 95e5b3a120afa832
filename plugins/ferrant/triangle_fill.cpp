// Perspective projection of the surface's vertices and the affine textured fill of its triangles.
#include <algorithm>

#include "state.h"

namespace ferrant {
namespace {

enum class Side { Left, Right };

// The rows y0 .. y1 (both included, y1 > y0) of one triangle edge into the span table: x and the
// texture position stepped in 16.16 fixed point. Rows above the picture are skipped while the
// values advance; rows below it are dropped.
void traceEdge(const ScreenVertex& from, const ScreenVertex& to, Side side, int32_t height,
               std::vector<Span>& spans) {
  const int64_t dy = to.y - from.y;
  const int64_t dx = (int64_t{to.x - from.x} * 65536) / dy;
  const int64_t du = (int64_t{to.u} - from.u) / dy;
  const int64_t dv = (int64_t{to.v} - from.v) / dy;
  const int64_t last = std::min<int64_t>(dy, int64_t{height} - 1 - from.y);
  for (int64_t k = std::max<int64_t>(0, -int64_t{from.y}); k <= last; ++k) {
    Span& span = spans[static_cast<size_t>(from.y + k)];
    const auto x = static_cast<int32_t>((int64_t{from.x} * 65536 + k * dx) >> 16);
    const auto u = static_cast<int32_t>(from.u + k * du);
    const auto v = static_cast<int32_t>(from.v + k * dv);
    if (side == Side::Right) {
      span.rightX = x, span.rightU = u, span.rightV = v;
    } else {
      span.leftX = x, span.leftU = u, span.leftV = v;
    }
  }
}

// Columns left x .. right x - 1 of one row; the last column of the picture is never filled.
void fillRow(const PixelView& canvas, const Span& span, int32_t y, const uint32_t* texture) {
  int32_t n = span.rightX - span.leftX;
  if (n <= 0 || span.leftX >= canvas.width) return;
  const int32_t du = (span.rightU - span.leftU) / n;
  const int32_t dv = (span.rightV - span.leftV) / n;
  if (span.rightX >= canvas.width) n = canvas.width - 1 - span.leftX;
  int32_t x = span.leftX;
  // 32-bit positions wrap like the fixed-point arithmetic they model; only their low bytes are used.
  uint32_t u = static_cast<uint32_t>(span.leftU), v = static_cast<uint32_t>(span.leftV);
  if (x < 0) {
    u += static_cast<uint32_t>(du) * static_cast<uint32_t>(-x);
    v += static_cast<uint32_t>(dv) * static_cast<uint32_t>(-x);
    n += x;
    x = 0;
  }
  uint32_t* out = canvas.pixels + static_cast<ptrdiff_t>(y) * canvas.pitch + x;
  for (int32_t i = 0; i < n; ++i) {
    // The texture repeats every 256 texels: row and column are the byte above the fraction.
    out[i] = texture[(v >> 16 & 0xFF) << 8 | (u >> 16 & 0xFF)];
    u += static_cast<uint32_t>(du);
    v += static_cast<uint32_t>(dv);
  }
}

}  // namespace

ScreenVertex project(const Point3& vertex, int32_t width, int32_t height) {
  const double X = vertex.x - 7.5, Y = vertex.y - 7.5, Z = vertex.z + 7;
  return {static_cast<int32_t>((100 + 150 * X / Z) * width * 0.005),
          static_cast<int32_t>((100 + 150 * Y / Z) * height * 0.005),
          // 8260608 is 126.046875 texels; one grid unit is about 30.5 texels.
          8260608 - static_cast<int32_t>(-2000000 * X), 8260608 - static_cast<int32_t>(-2000000 * Z)};
}

void fillTriangle(const PixelView& canvas, std::vector<Span>& spans, const uint32_t* texture,
                  const std::array<ScreenVertex, 3>& corners) {
  const ScreenVertex &a = corners[0], &b = corners[1], &c = corners[2];
  if (int64_t{b.x - a.x} * (c.y - a.y) - int64_t{c.x - a.x} * (b.y - a.y) <= 0) return;
  int32_t top = canvas.height - 1, bottom = 0;
  for (const ScreenVertex& corner : corners) {
    top = std::min(top, corner.y);
    bottom = std::max(bottom, corner.y);
  }
  for (int i = 2; i >= 0; --i) {
    const ScreenVertex &from = corners[i], &to = corners[(i + 1) % 3];
    if (to.y > from.y) traceEdge(from, to, Side::Right, canvas.height, spans);
    else if (to.y < from.y) traceEdge(to, from, Side::Left, canvas.height, spans);
  }
  const int32_t first = std::max(top, 0), last = std::min(bottom, canvas.height - 1);
  if (first == last) return;
  for (int32_t y = first; y <= last; ++y) fillRow(canvas, spans[static_cast<size_t>(y)], y, texture);
}

}  // namespace ferrant
