// The shade table: one row per slope of the water surface. Row 12 leaves a byte as it is, lower
// rows darken, higher rows brighten, and rows 25..31 add a highlight of 16 to 112 on top.
#include <algorithm>

#include "state.h"

namespace dunmarra {

void buildShadeTable(ShadeTable& table) {
  for (int a = 0; a < ShadeRows; ++a) {
    const int highlight = a >= 25 ? 16 * a - 384 : 0;
    for (int j = 0; j < 256; ++j) table[a][j] = static_cast<uint8_t>(std::clamp(a * j / 12 + highlight, 0, 255));
  }
}

}  // namespace dunmarra
