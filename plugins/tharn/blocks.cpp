// The 8 x 8 blocks: texture position and shade interpolated from the corner samples; the texel is
// added to the old pixel and the shade taken off, byte by byte.
#include <algorithm>

#include "state.h"

namespace tharn {
namespace {

uint32_t addThenDarken(uint32_t texel, uint32_t old, uint32_t dark) {
  uint32_t pixel = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t sum = std::min<uint32_t>(255, (texel >> shift & 0xFF) + (old >> shift & 0xFF));
    pixel |= (sum > dark ? sum - dark : 0) << shift;
  }
  return pixel;  // top byte 0
}

}  // namespace

void drawBlockRows(const Canvas& canvas, const SampleGrid& grid, const Picture& blended, int32_t firstBlockRow,
                   int32_t endBlockRow) {
  const int32_t blockColumns = canvas.width / BlockSize;
  for (int32_t bi = firstBlockRow; bi < endBlockRow; ++bi) {
    for (int32_t r = 0; r < BlockSize; ++r) {
      uint32_t* row = canvas.pixels + static_cast<ptrdiff_t>(bi * BlockSize + r) * canvas.pitch;
      // Positions in 1/256 texel and the shade in 1/256: samples (x 32) weighted 8 - r and r.
      const auto down = [&](const std::vector<int32_t>& table, int32_t column) {
        return int64_t{table[grid.index(bi, column)]} * (BlockSize - r) + int64_t{table[grid.index(bi + 1, column)]} * r;
      };
      for (int32_t bj = 0; bj < blockColumns; ++bj) {
        int64_t u = down(grid.u, bj), v = down(grid.v, bj), s = down(grid.shade, bj);
        const int64_t du = (down(grid.u, bj + 1) - u) >> 3;
        const int64_t dv = (down(grid.v, bj + 1) - v) >> 3;
        const int64_t ds = (down(grid.shade, bj + 1) - s) >> 3;
        uint32_t* out = row + bj * BlockSize;
        for (int k = 0; k < BlockSize; ++k) {
          // Rounding the step down can take the shade a little below 0 at the end of a block;
          // a negative darkness would carry into the next byte, so it stops at 0.
          const auto dark = static_cast<uint32_t>(std::clamp<int64_t>(s >> 8, 0, 255));
          const uint32_t texel = blended[static_cast<size_t>((v >> 8 & 0xFF) << 8 | (u >> 8 & 0xFF))];
          out[k] = addThenDarken(texel, out[k], dark);
          u += du, v += dv, s += ds;
        }
      }
    }
  }
}

}  // namespace tharn
