// Gobbet stretches one 256 × 256 picture of palette indices over the frame, turns the hue of
// every palette entry with the music, and pushes four fixed regions around: two discs whose
// middles are at (90, 100) and (170, 100) bulge with the bass, a wide band around (133, 170)
// bends with the middle, and a band across the top (rows 20 … 71) waves with the treble. So the
// picture is a face — eyes, mouth and brows where those regions are — in front of concentric
// rainbow rings that stream inwards as the hues turn.
//
// The palette is in groups, each one hue at several brightnesses, so that shading survives the
// hue rotation. Every entry but the near-whites is saturated enough for Gobbet to find its hue
// on its colour wheel (a grey entry would stay grey at every hue).
#include "noise.h"
#include "picture_sets.h"
#include "picture_writer.h"
#include "raster.h"

namespace pictures {

namespace {

const int Size = 256;

// Entries first … first + count − 1: one hue and saturation, from darkest to brightest value.
struct Group {
  int first, count;
  float hue, saturation, darkest, brightest;
};
// Except the rainbow: its hue runs once round the circle over the group, its value in 3 waves.
const Group Rainbow{0, 80, 0, 0.85f, 0.25f, 0.95f};
const Group Blush{80, 16, 0.99f, 0.42f, 0.22f, 1.0f};
const Group Skin{96, 64, 0.075f, 0.55f, 0.22f, 1.0f};
const Group Iris{160, 32, 0.5f, 0.8f, 0.45f, 0.95f};
const Group Dark{192, 16, 0.97f, 0.6f, 0.04f, 0.34f};
const Group Lips{208, 16, 0.98f, 0.75f, 0.45f, 1.0f};
const Group White{224, 16, 0.6f, 0.06f, 0.7f, 1.0f};
const Group Hair{240, 16, 0.78f, 0.7f, 0.18f, 0.9f};

// Colour of hue, saturation and value the way Gobbet turns them back into a pixel.
uint32_t hsvWord(float hue, float saturation, float value) {
  const Colour wheel = hueColour(hue);
  const auto channel = [&](float w) { return (1 - saturation * (1 - w)) * value; };
  return toWord({channel(wheel.r), channel(wheel.g), channel(wheel.b)});
}

void buildPalette(uint32_t (&palette)[256]) {
  for (int i = 0; i < Rainbow.count; ++i) {
    const float t = float(i) / Rainbow.count;
    const float wave = 0.5f + 0.5f * std::cos(TwoPi * 3 * t);
    palette[Rainbow.first + i] = hsvWord(t, Rainbow.saturation, mixf(Rainbow.darkest, Rainbow.brightest, wave));
  }
  for (const Group& g : {Blush, Skin, Iris, Dark, Lips, White, Hair})
    for (int i = 0; i < g.count; ++i)
      palette[g.first + i] = hsvWord(g.hue, g.saturation, mixf(g.darkest, g.brightest, float(i) / (g.count - 1)));
}

// Index of shade 0 … 1 (dark to bright) in a group.
uint8_t shade(const Group& g, float t) {
  return static_cast<uint8_t>(g.first + std::lround(clamp01(t) * (g.count - 1)));
}

const float HeadX = 130, HeadY = 128, HeadRadiusX = 100, HeadRadiusY = 108;
const float EyeY = 100;
const float EyeX[2] = {90, 170};
const float MouthX = 133;

uint8_t faceIndex(int x, int y) {
  const float hx = (x - HeadX) / HeadRadiusX, hy = (y - HeadY) / HeadRadiusY;
  const float head = std::sqrt(hx * hx + hy * hy);
  if (head > 1) {
    // Rings round the head: one turn of the rainbow every 48 pixels, slightly wavy.
    const float r = std::hypot(x - HeadX, y - HeadY) + 3 * fractalNoise(float(x), float(y), Size, 4, 2, 0.5f, 91);
    return shade(Rainbow, float(wrap(int(r * 2), Rainbow.count)) / (Rainbow.count - 1));
  }
  if (head > 0.975f) return shade(Dark, 0.1f);

  // Eyes, brows.
  for (float ex : EyeX) {
    const float dx = x - ex, dy = y - EyeY;
    const float eye = std::sqrt(dx * dx / (24 * 24) + dy * dy / (20 * 20));
    if (eye <= 1) {
      if (eye > 0.9f) return shade(Dark, 0.2f);
      if (std::hypot(dx + 3, dy + 4) < 2.8f) return shade(White, 1);
      const float iris = std::hypot(dx - 2, dy - 2);
      if (iris < 5.5f) return shade(Dark, 0);
      if (iris < 13) {
        const float streak = 0.08f * std::sin(12 * std::atan2(dy - 2, dx - 2));
        return shade(Iris, 1 - iris / 13 + streak);
      }
      return shade(White, 0.85f - 0.5f * clamp01(dy / 20));
    }
    const float u = dx / 26;
    const float browY = EyeY - 30 - 7 * (1 - u * u);
    if (std::fabs(u) < 1 && std::fabs(y - browY) < 4.5f - 2 * u * u) return shade(Hair, 0.25f);
  }

  // Mouth: a wide open smile.
  const float u = (x - MouthX) / 58;
  if (std::fabs(u) < 1.08f) {
    const float top = 164 - 10 * u * u, bottom = 164 + 22 * (1 - u * u) - 10 * u * u;
    if (y > top - 4 && y < bottom + 4 && std::fabs(u) <= 1.08f) {
      if (y <= top || y >= bottom || std::fabs(u) > 1) {
        const float lip = (y <= top) ? (top - y) / 4 : (y >= bottom ? 1 - (y - bottom) / 4 : 0.5f);
        return shade(Lips, 0.4f + 0.5f * lip);
      }
      if (y < top + 7) return shade(White, 0.9f);
      if (std::hypot((x - MouthX) / 26, (y - 184) / 9.0f) < 1) return shade(Lips, 0.75f);
      return shade(Dark, 0.15f);
    }
  }

  // Hair: a cap over the top with a scalloped fringe.
  const float fringe = 52 + 0.004f * (x - HeadX) * (x - HeadX) + 6 * std::fabs(std::sin((x - HeadX) * 0.16f));
  if (y < fringe) return shade(Hair, 0.55f + 0.35f * std::sin(x * 0.5f + y * 0.12f) * std::sin(x * 0.07f));

  // Nose: a shadow line and two nostrils.
  float skinShade = 0;
  {
    const float nz = std::sqrt(std::max(0.0f, 1 - head * head));
    skinShade = clamp01(-0.4f * hx - 0.5f * hy + 0.77f * nz);
  }
  const float noseLine = std::fabs(x - (HeadX + 6 - (y - 112) * 0.15f));
  if (y > 112 && y < 138 && noseLine < 2) skinShade *= 0.7f;
  for (float nx : {122.0f, 139.0f})
    if (std::hypot(x - nx, y - 141) < 3.2f) return shade(Skin, 0.1f);

  // Cheeks: a blush as bright as the skin around it, thinning out towards its rim.
  const float skinLevel = 0.2f + 0.8f * skinShade;
  for (float cx : {74.0f, 188.0f}) {
    const float d = std::hypot(x - cx, y - 148);
    if (d < 17 && hashUnit(x, y, 93) < 1.6f * (1 - d / 17)) return shade(Blush, skinLevel);
  }
  return shade(Skin, skinLevel);
}

}  // namespace

std::vector<PictureFile> gobbetPictures() {
  uint32_t palette[256];
  buildPalette(palette);
  std::vector<uint8_t> indices(Size * Size);
  std::vector<uint32_t> preview(Size * Size);
  for (int y = 0; y < Size; ++y)
    for (int x = 0; x < Size; ++x) {
      indices[y * Size + x] = faceIndex(x, y);
      preview[y * Size + x] = palette[indices[y * Size + x]];
    }
  return {{"gobbet.bmp", encodeBmp8(indices.data(), Size, Size, palette), Size, Size, preview}};
}

}  // namespace pictures
