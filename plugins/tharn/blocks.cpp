// The 8 x 8 blocks: texture position and shade interpolated from the corner samples; the texel is
// added to the old pixel and the shade taken off, byte by byte.
#include <algorithm>
#include <cstring>

#include "state.h"

namespace tharn {
namespace {

// Sixteen bytes worked in parallel (the compiler's vector extension: SIMD where the machine has
// it, plain code where it has not). A comparison gives 0xFF where it holds, 0 where not.
typedef uint8_t Bytes16 __attribute__((vector_size(16)));

// min(255, a + b) for each byte: a wrapped sum is smaller than a.
Bytes16 addSaturated(Bytes16 a, Bytes16 b) {
  const Bytes16 sum = a + b;
  return sum | reinterpret_cast<Bytes16>(sum < a);
}

// max(0, a - b) for each byte: a wrapped difference is larger than a.
Bytes16 subtractSaturated(Bytes16 a, Bytes16 b) {
  const Bytes16 difference = a - b;
  return difference & reinterpret_cast<Bytes16>(difference <= a);
}

Bytes16 load(const uint32_t* words) {
  Bytes16 bytes;
  std::memcpy(&bytes, words, sizeof bytes);
  return bytes;
}

// Eight pixels: each colour byte = max(0, min(255, texel + old) - dark), top byte 0.
void addThenDarken(const uint32_t (&texels)[BlockSize], const uint32_t (&darks)[BlockSize], uint32_t* pixels) {
  constexpr uint32_t Colour = 0x00FFFFFF;
  const Bytes16 colour = load(std::array<uint32_t, 4>{Colour, Colour, Colour, Colour}.data());
  for (int half = 0; half < BlockSize; half += 4) {
    const Bytes16 old = load(pixels + half) & colour;
    const Bytes16 result = subtractSaturated(addSaturated(load(texels + half), old), load(darks + half)) & colour;
    std::memcpy(pixels + half, &result, sizeof result);
  }
}

}  // namespace

void drawBlockRows(const PixelView& canvas, const SampleGrid& grid, const Picture& blended, int32_t firstBlockRow,
                   int32_t endBlockRow) {
  const int32_t blockColumns = canvas.width / BlockSize;
  uint32_t texels[BlockSize], darks[BlockSize];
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
        for (int k = 0; k < BlockSize; ++k) {
          // Rounding the step down can take the shade a little below 0 at the end of a block;
          // a negative darkness would carry into the next byte, so it stops at 0.
          darks[k] = static_cast<uint32_t>(std::clamp<int64_t>(s >> 8, 0, 255)) * 0x010101u;
          texels[k] = blended[static_cast<size_t>((v >> 8 & 0xFF) << 8 | (u >> 8 & 0xFF))];
          u += du, v += dv, s += ds;
        }
        addThenDarken(texels, darks, row + bj * BlockSize);
      }
    }
  }
}

}  // namespace tharn
