// Blobs: a square of the blob or picture table stretched over a particle's size and added to the
// picture. Placing (and the keep-or-drop answer) is separate from painting, so that the painting
// of all of a frame's blobs can be spread over rows.
#include <algorithm>
#include <cstddef>

#include "state.h"

namespace castavel {

int32_t drawBlob(const FireParticle& particle, int32_t width, int32_t height,
                 std::vector<BlobDraw>& queue) {
  // World units to pixels: 200 units span the picture, so one unit is 0.005 of its width/height.
  const double half = particle.size * 0.5;
  int32_t x0 = 1 - static_cast<int32_t>(-0.005 * width * (particle.x - half + 100));
  int32_t y0 = 1 - static_cast<int32_t>(-0.005 * height * (particle.y - half + 100));
  int32_t w = static_cast<int32_t>(width * particle.size * 0.005);
  int32_t h = static_cast<int32_t>(height * particle.size * 0.005);
  if (w <= 0 || h <= 0) return 0;

  // Texture steps over the 256 table entries: u in 16.16, v in 8.24 fixed point, both wrapping.
  const uint32_t du = static_cast<uint32_t>(0xFF0000 / w);
  const uint32_t dv = static_cast<uint32_t>(0xFF0000 / h) << 8;
  uint32_t ustart = 0, vstart = 0;

  if (x0 < 0) {
    w += x0;
    if (w <= 0) return 0;  // wholly left of the picture
    ustart = du * static_cast<uint32_t>(-x0);
    x0 = 0;
  }
  if (x0 + w >= width) {
    w = width - x0 - 1;
    if (w <= 0) return 0;  // right of the picture
  }
  if (y0 < 0) {
    h += y0;
    if (h <= 0) return 1;  // above the picture: it may fall back into view
    vstart = dv * static_cast<uint32_t>(-y0);
    y0 = 0;
  }
  if (y0 + h >= height) {
    h = height - y0 - 1;
    if (h <= 0) return 0;  // below the picture
  }
  queue.push_back({x0, y0, w, h, ustart, vstart, du, dv, particle.red, particle.green,
                   particle.blue, particle.image});
  return 1;
}

namespace {

// Adds the three low bytes of `light` to those of `pixel`, each stopping at 255; the top byte
// becomes 0. Bytewise in one word (no branches), so that a row of them is done four at a time.
inline uint32_t addSaturated(uint32_t pixel, uint32_t light) {
  constexpr uint32_t Low7 = 0x007F7F7Fu, High = 0x00808080u;
  const uint32_t sum = ((pixel & Low7) + (light & Low7)) ^ ((pixel ^ light) & High);
  const uint32_t overflow = ((pixel & light) | ((pixel | light) & ~sum)) & High;
  return (sum & 0x00FFFFFFu) | ((overflow << 1) - (overflow >> 7));
}

constexpr int32_t ChunkPixels = 512;

}  // namespace

void paintBlob(const BlobDraw& blob, uint32_t* pixels, int32_t pitch, int32_t firstRow,
               int32_t endRow) {
  const int32_t top = std::max(blob.y0, firstRow);
  const int32_t bottom = std::min(blob.y0 + blob.h + 1, endRow);
  const uint32_t red = static_cast<uint32_t>(blob.red), green = static_cast<uint32_t>(blob.green),
                 blue = static_cast<uint32_t>(blob.blue);
  uint32_t light[ChunkPixels];
  for (int32_t y = top; y < bottom; ++y) {
    const uint32_t v = blob.vstart + static_cast<uint32_t>(y - blob.y0) * blob.dv;
    const uint32_t* texture = blob.image + static_cast<size_t>((v >> 24) & 0xFF) * TableSize;
    uint32_t* out = pixels + static_cast<ptrdiff_t>(y) * pitch + blob.x0;
    uint32_t u = blob.ustart;
    // Columns in chunks: first the light of each pixel from the texture, then the additions.
    for (int32_t done = 0; done <= blob.w; done += ChunkPixels) {
      const int32_t count = std::min(ChunkPixels, blob.w + 1 - done);
      for (int32_t i = 0; i < count; ++i, u += blob.du) {
        const uint32_t t = texture[(u >> 16) & 0xFF];
        light[i] = (((red * t) >> 8) << 16) | (((green * t) >> 8) << 8) | ((blue * t) >> 8);
      }
      uint32_t* chunk = out + done;
      for (int32_t i = 0; i < count; ++i) chunk[i] = addSaturated(chunk[i], light[i]);
    }
  }
}

}  // namespace castavel
