#include "name_label.h"

#include <algorithm>
#include <vector>

namespace tools {
namespace {

constexpr uint8_t Letter = 2, Outline = 1;  // mask values

// 1/4 of the picture's brightness under the outline: dark enough for white letters on white,
// light enough that the picture still shows through.
uint32_t darken(uint32_t pixel) { return (pixel >> 2) & 0x3F3F3F; }

}  // namespace

NameLabel::NameLabel(int pixelHeight) : face_(platform::text::Face::open("sans-serif", true)) {
  if (!face_) return;
  face_->setPixelHeight(pixelHeight);
  outline_ = std::max(1, (face_->pixelHeight() + 7) / 10);
  margin_ = std::max(1, face_->pixelHeight() / 2 - outline_);
}

void NameLabel::draw(uint32_t* pixels, int width, int height, int pitch,
                     std::string_view name) const {
  if (!face_ || !pixels || width <= 0 || height <= 0 || pitch < width) return;
  const int r = outline_;
  // The letters, cut to the room left of the right margin, inside a box with room for the outline.
  const int textWidth = std::min(face_->measure(name), width - 2 * margin_ - 2 * r);
  if (textWidth <= 0) return;
  const int boxWidth = textWidth + 2 * r, boxHeight = face_->lineHeight() + 2 * r;
  std::vector<uint8_t> letters(static_cast<size_t>(boxWidth) * boxHeight, 0);
  face_->draw(letters.data(), r + textWidth, boxHeight, boxWidth, r, r, name, Letter);

  // Every pixel within r of a letter pixel (a disc) that is not itself a letter is outline.
  std::vector<uint8_t> label = letters;
  for (int y = 0; y < boxHeight; ++y)
    for (int x = 0; x < boxWidth; ++x) {
      if (letters[static_cast<size_t>(y) * boxWidth + x] != Letter) continue;
      for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
          const int ox = x + dx, oy = y + dy;
          if (dx * dx + dy * dy > r * r + r || ox < 0 || oy < 0 || ox >= boxWidth || oy >= boxHeight)
            continue;
          uint8_t& cell = label[static_cast<size_t>(oy) * boxWidth + ox];
          if (cell == 0) cell = Outline;
        }
    }

  const int left = margin_, top = height - margin_ - boxHeight;
  for (int y = std::max(0, -top); y < boxHeight && top + y < height; ++y) {
    uint32_t* row = pixels + static_cast<size_t>(top + y) * pitch + left;
    for (int x = 0; x < boxWidth && left + x < width; ++x) {
      const uint8_t cell = label[static_cast<size_t>(y) * boxWidth + x];
      if (cell == Letter) row[x] = 0xFFFFFF;
      else if (cell == Outline) row[x] = darken(row[x]);
    }
  }
}

}  // namespace tools
