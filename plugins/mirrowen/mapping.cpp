// Moving texels: scrolling, table lookups and the turn-and-zoom, all on 256 x 256 textures that
// wrap at their edges.
#include <cmath>

#include "state.h"

namespace mirrowen {

void scroll(const Texture& from, Texture& to, int32_t scrollX, int32_t scrollY) {
  for (int32_t row = 0; row < TextureSide; ++row) {
    const uint32_t* source = from.data() + ((row + scrollY) & 255) * TextureSide;
    uint32_t* out = to.data() + row * TextureSide;
    for (int32_t col = 0; col < TextureSide; ++col) out[col] = source[(col + scrollX) & 255];
  }
}

void lookup(const Texture& from, const MappingTable& table, Texture& to) {
  for (int k = 0; k < TextureCells; ++k) to[k] = from[table[k]];
}

void rotozoom(const Texture& from, Texture& to, double theta, double zoom) {
  const double s = std::sin(theta), k = std::cos(theta);
  // Steps per output column and row in 1024ths of a texel; the start puts the turn's centre at
  // texel (128, 128).
  const auto S = static_cast<int32_t>(1024 * s / zoom), K = static_cast<int32_t>(1024 * k / zoom);
  const int32_t R0 = static_cast<int32_t>(-(s + k) * 131072 / zoom) + 131072;
  const int32_t C0 = static_cast<int32_t>((s - k) * 131072 / zoom) + 131072;
  int32_t rowStart = R0, colStart = C0;
  for (int32_t y = 0; y < TextureSide; ++y, rowStart += K, colStart -= S) {
    int32_t rowAcc = rowStart, colAcc = colStart;
    uint32_t* out = to.data() + y * TextureSide;
    for (int32_t x = 0; x < TextureSide; ++x, rowAcc += S, colAcc += K)
      out[x] = from[((rowAcc >> 10) & 255) * TextureSide + ((colAcc >> 10) & 255)];
  }
}

}  // namespace mirrowen
