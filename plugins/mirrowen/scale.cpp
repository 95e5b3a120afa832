// The shown texture scaled onto the screen: it fills the longer side and is cut equally on both
// ends of the shorter one. Positions are in 1024ths of a texel.
#include <cstring>
#include <vector>

#include "state.h"

namespace mirrowen {

void scaleToScreen(const Texture& shown, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch) {
  if (width <= 0 || height <= 0) return;
  // 64 bits: (W - H) << 17 passes 32 bits from a difference of 16384 pixels.
  const int64_t W = width, H = height;
  int64_t step, row0 = 0, col0 = 0;
  if (H < W) {
    step = 262144 / W;
    row0 = ((W - H) << 17) / W;
  } else {
    step = 262144 / H;
    col0 = ((H - W) << 17) / H;
  }
  // The positions stay below 256 texels; the masks only keep every index inside the texture.
  std::vector<uint32_t> column(static_cast<size_t>(width));
  for (int64_t x = 0; x < W; ++x) column[x] = static_cast<uint32_t>((col0 + x * step) >> 10) & 255;
  int32_t previousRow = -1;
  for (int64_t y = 0; y < H; ++y) {
    const auto row = static_cast<int32_t>(((row0 + y * step) >> 10) & 255);
    uint32_t* out = pixels + y * pitch;
    if (row == previousRow) {  // the same texture row as the screen row above
      std::memcpy(out, out - pitch, sizeof(uint32_t) * width);
      continue;
    }
    const uint32_t* texels = shown.data() + row * TextureSide;
    for (int32_t x = 0; x < width; ++x) out[x] = texels[column[x]];
    previousRow = row;
  }
}

}  // namespace mirrowen
