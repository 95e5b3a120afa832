// Ferrant lays "tex.bmp" over its blob landscape as if projected from above and repeats it
// every 256 texels, so the texture is a seamless piece of terrain seen from the air: sea,
// beaches, meadows, forest, rock and snow from one height field, lit from the north-west.
#include <algorithm>

#include "noise.h"
#include "picture_sets.h"
#include "picture_writer.h"
#include "raster.h"

namespace pictures {

namespace {

const int Size = 256;

// Heights of the terrain, and each height's rank among all of them (0 … 1), so that the share
// of sea, meadow, rock and snow does not depend on how the noise happens to spread.
struct Terrain {
  std::vector<float> height, rank;
};

Terrain makeTerrain() {
  Terrain terrain;
  terrain.height.resize(Size * Size);
  for (int y = 0; y < Size; ++y)
    for (int x = 0; x < Size; ++x) {
      // A large-scale warp keeps coasts and valleys from following the lattice.
      const float wx = 18 * fractalNoise(float(x), float(y), Size, 2, 3, 0.5f, 41);
      const float wy = 18 * fractalNoise(float(x), float(y), Size, 2, 3, 0.5f, 43);
      terrain.height[y * Size + x] =
          fractalNoise(x + wx, y + wy, Size, 4, 6, 0.5f, 11);
    }
  std::vector<float> sorted = terrain.height;
  std::sort(sorted.begin(), sorted.end());
  terrain.rank.resize(terrain.height.size());
  for (size_t i = 0; i < terrain.height.size(); ++i)
    terrain.rank[i] = float(std::lower_bound(sorted.begin(), sorted.end(), terrain.height[i]) -
                            sorted.begin()) / float(sorted.size());
  return terrain;
}

const float SeaLevel = 0.24f;

Colour landColour(float rank, float vegetation, float grain) {
  static const std::vector<ColourStop> Land = {
      {SeaLevel, rgb(0xD9CB93)},       {SeaLevel + 0.02f, rgb(0xC8BE82)},
      {SeaLevel + 0.04f, rgb(0x7FA846)}, {0.50f, rgb(0x5E9235)},
      {0.70f, rgb(0x4C7431)},          {0.78f, rgb(0x7A6B52)},
      {0.87f, rgb(0x8E8A84)},          {0.915f, rgb(0xA9A7A4)},
      {0.93f, rgb(0xEEF2F6)},          {1.00f, rgb(0xFFFFFF)}};
  Colour colour = ramp(Land, rank);
  // Forest patches on the meadows and lower slopes, thinning out towards the rock.
  const float forest = smoothstep(0.05f, 0.25f, vegetation) *
                       smoothstep(SeaLevel + 0.04f, SeaLevel + 0.08f, rank) *
                       (1 - smoothstep(0.74f, 0.80f, rank));
  colour = mix(colour, rgb(0x2E5A24) * (0.8f + 0.4f * grain), forest);
  return colour * (0.92f + 0.16f * grain);
}

Colour seaColour(float rank, float ripple) {
  static const std::vector<ColourStop> Sea = {
      {0.00f, rgb(0x0B2548)}, {0.14f, rgb(0x12386A)}, {0.21f, rgb(0x1E5F8C)},
      {SeaLevel, rgb(0x4A9EAE)}};
  return ramp(Sea, rank) * (0.95f + 0.1f * ripple);
}

}  // namespace

std::vector<PictureFile> ferrantPictures() {
  const Terrain terrain = makeTerrain();
  const auto heightAt = [&](int x, int y) { return terrain.height[wrap(y, Size) * Size + wrap(x, Size)]; };
  ColourImage image(Size, Size);
  for (int y = 0; y < Size; ++y)
    for (int x = 0; x < Size; ++x) {
      const float rank = terrain.rank[y * Size + x];
      const float grain = fractalNoise(float(x), float(y), Size, 64, 2, 0.5f, 17);
      if (rank < SeaLevel) {
        image.at(x, y) = seaColour(rank, fractalNoise(float(x), float(y), Size, 32, 2, 0.5f, 19));
        continue;
      }
      const float vegetation = fractalNoise(float(x), float(y), Size, 8, 4, 0.55f, 23);
      // Light from the upper left and above; slopes facing it are brighter.
      const float dx = (heightAt(x + 1, y) - heightAt(x - 1, y)) * 70;
      const float dy = (heightAt(x, y + 1) - heightAt(x, y - 1)) * 70;
      const float light = (dx + dy + 1.4f) / (1.7f * std::sqrt(dx * dx + dy * dy + 1));
      image.at(x, y) = landColour(rank, vegetation, grain) * (0.35f + 0.75f * clamp01(light));
    }
  const std::vector<uint32_t> words = image.words();
  return {{"tex.bmp", encodeBmp24(words.data(), Size, Size), Size, Size, words}};
}

}  // namespace pictures
