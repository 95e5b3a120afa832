#include "platform/name_label.h"

#include <algorithm>
#include <vector>

namespace platform::text {
namespace {

// What the label does to each pixel of its box.
enum Cell : uint8_t { Untouched, Backdrop, Outline, Letter };

// The backdrop halves the picture's brightness, the outline quarters it: dark enough for white
// letters on white, light enough that the picture still shows through.
uint32_t halve(uint32_t pixel) { return (pixel >> 1) & 0x7F7F7F; }
uint32_t quarter(uint32_t pixel) { return (pixel >> 2) & 0x3F3F3F; }

}  // namespace

NameLabel::NameLabel(int pixelHeight) : face_(platform::text::Face::open("sans-serif", true)) {
  if (!face_) return;
  face_->setPixelHeight(pixelHeight);
  outline_ = std::max(1, (face_->pixelHeight() + 4) / 14);
  margin_ = std::max(1, face_->pixelHeight() / 3);
}

void NameLabel::draw(uint32_t* pixels, int width, int height, int pitch, std::string_view name,
                     int line) const {
  if (!face_ || !pixels || width <= 0 || height <= 0 || pitch < width) return;
  // The letters, cut to the room left of the right margin, on a backdrop `pad` pixels wider on
  // every side (room for the outline and a little more).
  const int r = outline_, pad = outline_ + 2;
  const int textWidth = std::min(face_->measure(name), width - 2 * margin_ - 2 * pad);
  if (textWidth <= 0) return;
  const int boxWidth = textWidth + 2 * pad, boxHeight = face_->lineHeight() + 2 * pad;
  std::vector<uint8_t> letters(static_cast<size_t>(boxWidth) * boxHeight, Backdrop);
  face_->draw(letters.data(), pad + textWidth, boxHeight, boxWidth, pad, pad, name, Letter);

  // Every pixel within r of a letter pixel (a disc) that is not itself a letter is outline.
  std::vector<uint8_t> label = letters;
  for (int y = 0; y < boxHeight; ++y)
    for (int x = 0; x < boxWidth; ++x) {
      if (letters[static_cast<size_t>(y) * boxWidth + x] != Letter) continue;
      // Accents above the line box or overhanging glyphs can put ink at the box's edge.
      for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
          const int ox = x + dx, oy = y + dy;
          if (dx * dx + dy * dy > r * r + r || ox < 0 || oy < 0 || ox >= boxWidth || oy >= boxHeight)
            continue;
          uint8_t& cell = label[static_cast<size_t>(oy) * boxWidth + ox];
          if (cell == Backdrop) cell = Outline;
        }
    }
  // Rounded corners: a triangle of 3 pixels off each corner of the backdrop.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2 - y; ++x)
      for (const int cy : {y, boxHeight - 1 - y})
        for (const int cx : {x, boxWidth - 1 - x}) label[static_cast<size_t>(cy) * boxWidth + cx] = Untouched;

  const int left = margin_, top = height - margin_ - boxHeight - std::max(line, 0) * (boxHeight + 1);
  for (int y = std::max(0, -top); y < boxHeight && top + y < height; ++y) {
    uint32_t* row = pixels + static_cast<size_t>(top + y) * pitch + left;
    for (int x = 0; x < boxWidth && left + x < width; ++x) {
      switch (label[static_cast<size_t>(y) * boxWidth + x]) {
        case Letter: row[x] = 0xFFFFFF; break;
        case Outline: row[x] = quarter(row[x]); break;
        case Backdrop: row[x] = halve(row[x]); break;
        default: break;
      }
    }
  }
}

}  // namespace platform::text
