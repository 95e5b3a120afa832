// Points as single pixels, diamonds or super splats, all by the depth rule.
#include <algorithm>
#include <cstdlib>

#include "state.h"

namespace kestrin {
namespace {

uint32_t withDepth(uint32_t channels, int32_t depth) {
  // Without the limit a negative depth would wrap to a near one: D = 3 at distance 1 gives -1,
  // whose low byte is 255.
  return channels | static_cast<uint32_t>(std::max(depth, 0)) << 24;
}

void diamond(const Canvas& canvas, int32_t x, int32_t y, uint32_t colour) {
  const auto D = static_cast<int32_t>(colour >> 24);
  // By distance |dx| + |dy| = 1, 2, 3: half, quarter and eighth brightness, farther each time.
  const uint32_t copies[4] = {colour, withDepth(colour >> 1 & 0x7F7F7F, D - 4),
                              withDepth(colour >> 2 & 0x3F3F3F, D - 9), withDepth(colour >> 3 & 0x1F1F1F, D - 15)};
  canvas.at(x, y) = colour;
  for (int32_t dy = -2; dy <= 2; ++dy) {
    for (int32_t dx = -2; dx <= 2; ++dx) {
      const int32_t distance = std::abs(dx) + std::abs(dy);
      // The four corners, at distance 4, are left out; the centre is already written.
      if (distance >= 1 && distance <= 3) canvas.plotIfNearer(x + dx, y + dy, copies[distance]);
    }
  }
}

void superSplat(const Canvas& canvas, int32_t x, int32_t y, uint32_t colour, int32_t step) {
  const auto D = static_cast<int32_t>(colour >> 24);
  uint32_t rings[10];
  for (int32_t k = 0; k < 10; ++k) {
    rings[k] = 0;  // depth 0: never passes the depth rule
    // Low depths shorten the splat: D = 100 keeps only rings 0 to 3, since 100 - 25 * 4 is 0.
    if (D - 25 * k <= 0) continue;
    for (int shift = 0; shift < 24; shift += 8)
      rings[k] |= ((colour >> shift & 0xFF) * static_cast<uint32_t>(10 - k) / 10) << shift;
    rings[k] |= static_cast<uint32_t>((D - k * step) & 0xFF) << 24;
  }
  for (int32_t dy = -9; dy <= 9; ++dy) {
    // Keeps |dx| + |dy| at 9 or less, the last index of rings.
    const int32_t reach = 9 - std::abs(dy);
    for (int32_t dx = -reach; dx <= reach; ++dx)
      canvas.plotIfNearer(x + dx, y + dy, rings[std::abs(dx) + std::abs(dy)]);
  }
}

}  // namespace

void plot(const Canvas& canvas, int32_t x, int32_t y, uint32_t colour, int32_t splat, int32_t superStep) {
  // The centre decides for the whole splat: if it is outside or fails the depth rule, no neighbour
  // is drawn either.
  if (!canvas.inside(x, y) || !canvas.passes(x, y, colour)) return;
  switch (splat) {
    case Diamond: diamond(canvas, x, y, colour); break;
    case Super: superSplat(canvas, x, y, colour, superStep); break;
    default: canvas.at(x, y) = colour; break;
  }
}

}  // namespace kestrin
