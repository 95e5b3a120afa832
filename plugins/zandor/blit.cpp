// Pictures placed by their centre: only opaque pixels (top byte not 0) that land in the frame.
#include <algorithm>
#include <cstddef>

#include "state.h"

namespace zandor {

namespace {

// Calls put(destination, source word) for every opaque pixel of the picture inside the frame.
template <typename Put>
void blit(const PixelView& frame, const PictureRecord& picture, double x, double y, const Put& put) {
  // Halves and offset are truncated separately: a picture 2 wide in a frame 10 wide at x = 2.9
  // starts at column 5 - 1 + 2 = 6. Rows grow downward, so y is subtracted.
  const int32_t left = frame.width / 2 - picture.width / 2 + static_cast<int32_t>(x);
  const int32_t top = frame.height / 2 - picture.height / 2 - static_cast<int32_t>(y);
  // Picture rows, then columns, that land in the frame: with left = -1 and width 2, only column 1
  // is drawn. Wholly outside, the end is not above the start and nothing is written.
  const int32_t firstRow = std::max(0, -top), endRow = std::min(picture.height, frame.height - top);
  const int32_t firstColumn = std::max(0, -left), endColumn = std::min(picture.width, frame.width - left);
  for (int32_t row = firstRow; row < endRow; ++row) {
    const uint32_t* source = picture.pixels + static_cast<size_t>(row) * picture.width;
    // The pitch counts pixels, not bytes. A negative left is made up for by firstColumn, which
    // starts the index at -left.
    uint32_t* out = frame.pixels + static_cast<ptrdiff_t>(top + row) * frame.pitch + left;
    for (int32_t column = firstColumn; column < endColumn; ++column)
      if (source[column] >> 24) put(out[column], source[column]);
  }
}

int32_t clampChannel(int32_t value) { return std::clamp(value, 0, 255); }

}  // namespace

void blitMasked(const PixelView& frame, const PictureRecord& picture, double x, double y) {
  blit(frame, picture, x, y, [](uint32_t& out, uint32_t word) { out = word; });
}

void blitTinted(const PixelView& frame, const PictureRecord& picture, double x, double y,
                const std::array<Bouncing<int32_t>, 3>& tint) {
  blit(frame, picture, x, y, [&tint](uint32_t& out, uint32_t word) {
    // Signed sums let a negative tint pass below 0 before the clamp: 16 - 64 = -48 gives 0.
    // Unclamped, a channel would spill into its neighbours' bits when packed.
    const int32_t red = clampChannel(static_cast<int32_t>((word >> 16) & 0xFF) + tint[0].value);
    const int32_t green = clampChannel(static_cast<int32_t>((word >> 8) & 0xFF) + tint[1].value);
    const int32_t blue = clampChannel(static_cast<int32_t>(word & 0xFF) + tint[2].value);
    out = (word & 0xFF000000u) | static_cast<uint32_t>(red << 16 | green << 8 | blue);
  });
}

}  // namespace zandor
