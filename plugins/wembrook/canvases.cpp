// The frame canvases and the glow sprite.
#include <algorithm>
#include <cmath>
#include <new>

#include "platform/row_bands.h"
#include "raster.h"

namespace wembrook {
namespace {

constexpr int ClearBandRows = 64;

}  // namespace

int32_t PicGenMini::Create(int32_t width, int32_t height) {
  Release();
  const size_t count = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
  pixels_.reset(new (std::nothrow) uint32_t[count]);
  if (!pixels_) return -1;
  // Black, not whatever the block held; cleared by rows on every processor, as a 4K canvas's
  // 33 MB of fresh pages cost more to fault in than to clear.
  const size_t rowWords = static_cast<size_t>(std::max(width, 0));
  platform::forEachRowBand(std::max(height, 0), platform::processorCount(), ClearBandRows, [&](int first, int end) {
    std::fill(pixels_.get() + first * rowWords, pixels_.get() + end * rowWords, 0u);
  });
  width_ = width;
  height_ = height;
  return 0;
}

void PicGenMini::Release() {
  pixels_.reset();
  width_ = height_ = 0;
}

int32_t PicGenric::Create(int32_t width, int32_t height) {
  // An unchanged size keeps the pixels and returns 0. A failed allocation also returns 0, so
  // valid() is what tells the two apart.
  if (width == width_ && height == height_) return 0;
  Release();
  const size_t count = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
  // The pixels start with undefined contents, so whoever creates the picture must write them
  // before reading.
  pixels_.reset(new (std::nothrow) uint32_t[count]);
  if (!pixels_) return 0;
  width_ = width;
  height_ = height;
  valid_ = true;
  return 1;
}

void PicGenric::Release() {
  pixels_.reset();
  width_ = height_ = 0;
  valid_ = false;
}

bool buildGlowSprite(PicGenric& sprite) {
  sprite.Create(SpriteSide, SpriteSide);
  if (!sprite.valid()) return false;
  for (int32_t i = 0; i < SpriteSide; ++i)
    for (int32_t j = 0; j < SpriteSide; ++j) {
      const double a = (i - 128) / 128.0, b = (j - 128) / 128.0;
      // Brightness falls in a straight line from the centre to 0 at 128 texels: 64 texels away q
      // is 0.5 and v is 51. The corners lie farther out, and without the limit their negative q
      // could not be converted to an unsigned number.
      const double q = std::max(0.0, 1.0 - std::sqrt(a * a + b * b));
      const auto v = static_cast<uint32_t>(q * 102.0);
      sprite.pixels()[i * SpriteSide + j] = v << 16 | v << 8 | v;
    }
  return true;
}

}  // namespace wembrook
