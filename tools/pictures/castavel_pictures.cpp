// Castavel swells "happy2000.bmp" over the middle of the screen and adds it to the picture in
// the bass's grey, scaled from a speck to past the frame's edges. So: a bold grey emblem on
// black — a smiling sun with a ring and rays — whose border is exactly black, so the square
// around it never shows, with a soft glow that reads well when stretched.
#include "picture_sets.h"
#include "picture_writer.h"
#include "raster.h"

namespace pictures {

namespace {

const int Size = 256;
const float Centre = (Size - 1) / 2.0f;

// Brightness 0 … 1 of the emblem at (x, y) from the centre (y down).
float emblem(float x, float y) {
  const float r = std::sqrt(x * x + y * y);
  float value = 0;

  // Rays: sixteen, long and short by turns, tapering to their tips.
  const float angle = std::atan2(y, x);
  for (int k = 0; k < 16; ++k) {
    const float rayAngle = k * TwoPi / 16 + TwoPi / 32;
    float delta = std::fabs(std::remainder(angle - rayAngle, TwoPi));
    const float base = 74, tip = (k % 2) ? 100.0f : 120.0f;
    if (r < base - 2 || r > tip + 2) continue;
    const float halfWidth = 11 * (tip - r) / (tip - base);
    const float across = delta * r - halfWidth;  // pixels outside the ray's side
    const float along = r - tip;
    value = std::max(value, coverage(std::max(across, along), 1.5f) * (1.0f - 0.45f * (r - base) / (tip - base)));
  }

  // Ring around the face, with dark gaps on either side.
  value = std::max(value, coverage(std::fabs(r - 64) - 5, 1.5f) * 0.95f);
  value *= 1 - coverage(std::fabs(r - 56) - 3, 1.5f);

  // Face: a gently domed disc.
  const float face = coverage(r - 51, 1.5f) * (1.0f - 0.2f * (r / 51) * (r / 51));
  value = std::max(value, face);

  // Eyes and smile, cut darker into the face.
  const auto eye = [](float ex, float ey) {
    const float d = std::sqrt(ex * ex / 49 + ey * ey / 110);
    return coverage((d - 1) * 7, 1.5f);
  };
  float cut = std::max(eye(x + 17, y + 13), eye(x - 17, y + 13));
  const float smileRadius = 30, smileY = -4;
  const float sr = std::sqrt(x * x + (y - smileY) * (y - smileY));
  const float smileAngle = std::atan2(y - smileY, x);  // 0 … π below the centre line
  if (smileAngle > 0.45f && smileAngle < Pi - 0.45f)
    cut = std::max(cut, coverage(std::fabs(sr - smileRadius) - 4, 1.5f));
  // Round ends of the smile.
  for (float end : {0.45f, Pi - 0.45f}) {
    const float cx = smileRadius * std::cos(end), cy = smileY + smileRadius * std::sin(end);
    cut = std::max(cut, coverage(std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - 4, 1.5f));
  }
  value *= 1 - 0.85f * cut * face;

  // Glow around everything, gone well before the picture's border.
  const float glow = 0.28f * std::exp(-(r - 60) * (r - 60) / 900.0f) * (1 - smoothstep(105, 124, r));
  return std::max(value, glow);
}

}  // namespace

std::vector<PictureFile> castavelPictures() {
  GreyImage image(Size, Size);
  for (int y = 0; y < Size; ++y)
    for (int x = 0; x < Size; ++x) image.at(x, y) = emblem(x - Centre, y - Centre);
  const std::vector<uint32_t> words = image.words();
  return {{"happy2000.bmp", encodeBmp24(words.data(), Size, Size), Size, Size, words}};
}

}  // namespace pictures
