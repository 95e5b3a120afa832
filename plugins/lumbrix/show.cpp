// Showing the field: centred on the picture, mirrored at its borders so that it fills any size.
#include <algorithm>
#include <cstring>
#include <vector>

#include "state.h"

namespace lumbrix {
namespace {

// Field row or column shown at screen coordinate u (relative to the field's corner): u mod 256,
// counted backwards on every odd copy, for negative u too (two's complement).
uint32_t mirrored(int32_t u) {
  const auto bits = static_cast<uint32_t>(u);
  const uint32_t inside = bits & 255;
  return (bits & 256) ? 255 - inside : inside;
}

}  // namespace

void showField(const Field& field, const Palette& palette, uint32_t* pixels, int32_t width,
               int32_t height, int32_t pitch) {
  if (width <= 0 || height <= 0) return;
  const int32_t cx0 = 128 - width / 2, cy0 = 128 - height / 2;
  std::vector<uint16_t> column(static_cast<size_t>(width));
  for (int32_t x = 0; x < width; ++x) column[x] = static_cast<uint16_t>(mirrored(cx0 + x));

  // Screen rows that show the same field row are the same: each field row is worked out once and
  // copied to its other screen rows.
  int32_t drawnAt[FieldSide];
  std::fill(std::begin(drawnAt), std::end(drawnAt), -1);
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t row = mirrored(cy0 + y);
    uint32_t* out = pixels + static_cast<ptrdiff_t>(y) * pitch;
    if (drawnAt[row] >= 0) {
      std::memcpy(out, pixels + static_cast<ptrdiff_t>(drawnAt[row]) * pitch, sizeof(uint32_t) * width);
      continue;
    }
    const uint16_t* cells = field.data() + row * FieldSide;
    for (int32_t x = 0; x < width; ++x) out[x] = palette[cells[column[x]] & (PaletteSize - 1)];
    drawnAt[row] = y;
  }
}

}  // namespace lumbrix
