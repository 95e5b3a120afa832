// Tharn lines its tube with "tharn_*.tga" wall pictures and cross-fades from one to the next.
// Its texture coordinates run on past 256 in both directions (along the tube and around it), so
// every wall repeats without a seam. Tharn adds about a third of a texel to the previous picture
// every frame while the engine takes a sixteenth away, so a wall settles near five times its own
// brightness (and more on beats): the pictures are drawn full range and stored dark.
#include <functional>

#include "noise.h"
#include "picture_sets.h"
#include "picture_writer.h"
#include "raster.h"

namespace pictures {

namespace {

const int Size = 256;

ColourImage drawWall(const std::function<Colour(int, int)>& colourAt) {
  ColourImage image(Size, Size);
  for (int y = 0; y < Size; ++y)
    for (int x = 0; x < Size; ++x) image.at(x, y) = colourAt(x, y);
  return image;
}

// Bricks of 64 × 32 in a running bond, each a little different, with bevelled edges and mortar.
ColourImage bricks() {
  return drawWall([](int x, int y) {
    const int row = y / 32, shifted = x + (row % 2) * 32;
    const int column = wrap(shifted / 64, 4);
    const float lx = float(wrap(shifted, 64)), ly = float(y % 32);
    const float edge = std::min(std::min(lx, 63 - lx), std::min(ly, 31 - ly));
    const float grain = fractalNoise(float(x), float(y), Size, 32, 3, 0.6f, 3);
    const Colour mortar = rgb(0x6E675C) * (0.8f + 0.25f * grain);
    const float tone = hashUnit(column, row, 5);
    Colour brick = mix(rgb(0xB4452A), rgb(0xD8803F), tone * tone);
    brick = mix(brick, rgb(0x7A2B1E), smoothstep(0.6f, 1.0f, hashUnit(column, row, 6)) * 0.6f);
    brick = brick * (0.85f + 0.3f * grain);
    // Bevel: lit from the top left.
    const float bevel = 1 + 0.35f * (1 - smoothstep(2, 6, std::min(lx, ly))) -
                        0.4f * (1 - smoothstep(2, 6, std::min(63 - lx, 31 - ly)));
    return mix(mortar, brick * bevel, smoothstep(1.5f, 3, edge));
  });
}

// A circuit board: gold traces between the points of a 16-pixel grid, vias where a trace ends.
ColourImage circuit() {
  const int cells = 16, step = Size / cells;
  DistanceField traces(Size, Size, 10, true);
  std::vector<int> degree(cells * cells, 0);
  const auto node = [&](int i, int j) { return wrap(j, cells) * cells + wrap(i, cells); };
  for (int j = 0; j < cells; ++j)
    for (int i = 0; i < cells; ++i) {
      const float ax = i * step + step / 2.0f, ay = j * step + step / 2.0f;
      const float pick = hashUnit(i, j, 31);
      int di = 0, dj = 0;
      if (pick < 0.32f) di = 1;
      else if (pick < 0.6f) dj = 1;
      else if (pick < 0.72f) di = dj = 1;
      else continue;
      traces.add({ax, ay, ax + di * step, ay + dj * step});
      ++degree[node(i, j)];
      ++degree[node(i + di, j + dj)];
    }
  DistanceField vias(Size, Size, 10, true);
  for (int j = 0; j < cells; ++j)
    for (int i = 0; i < cells; ++i)
      if (degree[node(i, j)] == 1) {
        const float cx = i * step + step / 2.0f, cy = j * step + step / 2.0f;
        vias.add({cx, cy, cx, cy});
      }
  return drawWall([&](int x, int y) {
    const float grid = (x % 4 == 0 || y % 4 == 0) ? 0.06f : 0;
    Colour colour = rgb(0x0A3324) * (1 + grid * 4) +
                    rgb(0x0E4A33) * (0.5f + 0.5f * fractalNoise(float(x), float(y), Size, 8, 3, 0.5f, 33));
    const float t = traces.at(x, y), v = vias.at(x, y);
    colour = colour + rgb(0x2FD080) * 0.35f * std::exp(-t / 3);  // glow of the copper
    colour = mix(colour, rgb(0xE8B44A) * (1.1f - 0.25f * t), coverage(t - 2.2f));
    colour = mix(colour, rgb(0xF4D27A), coverage(std::fabs(v - 3.6f) - 1.6f));
    return mix(colour, rgb(0x041510), coverage(v - 1.6f));  // the drilled hole
  });
}

// Plasma: sums of waves with whole periods across the picture, through a rainbow.
ColourImage plasma() {
  return drawWall([](int x, int y) {
    const float a = x * TwoPi / Size, b = y * TwoPi / Size;
    const float v = std::sin(2 * a + 1.3f * std::sin(b)) + std::sin(3 * b + 1.1f * std::sin(2 * a)) +
                    std::sin(a + 2 * b) + std::sin(3 * a - b);
    const float t = v / 8 + 0.5f;
    Colour colour = {0.5f + 0.5f * std::cos(TwoPi * (1.5f * t)),
                     0.5f + 0.5f * std::cos(TwoPi * (1.5f * t + 0.33f)),
                     0.5f + 0.5f * std::cos(TwoPi * (1.5f * t + 0.67f))};
    const float bands = 0.65f + 0.35f * std::cos(TwoPi * 4 * t);
    return colour * bands;
  });
}

// Targets: 4 × 4 squares of concentric rings, cyan and orange by turns, dots in the corners.
ColourImage rings() {
  return drawWall([](int x, int y) {
    const int tx = x / 64, ty = y / 64;
    const float lx = x % 64 - 31.5f, ly = y % 64 - 31.5f;
    const float r = std::sqrt(lx * lx + ly * ly);
    const Colour hue = ((tx + ty) % 2) ? rgb(0xFF9A2E) : rgb(0x34D8F0);
    const float wave = 0.5f + 0.5f * std::cos(r * TwoPi / 9);
    const float ring = smoothstep(0.35f, 0.75f, wave) * (1 - smoothstep(28, 31, r));
    Colour colour = hue * ring * (1.1f - r / 60) + rgb(0x202040) * 0.3f;
    // Corners between the targets: a bright dot where four squares meet.
    const float cx = std::fabs(std::fabs(lx) - 32), cy = std::fabs(std::fabs(ly) - 32);
    const float corner = std::sqrt(cx * cx + cy * cy);
    colour = colour + rgb(0xFFFFFF) * coverage(corner - 4) + rgb(0xC040FF) * 0.5f * std::exp(-corner / 5);
    return colour + rgb(0xFFFFFF) * 0.6f * std::exp(-r * r / 6);
  });
}

// Glazed tiles: blue and white by turns, each with a painted figure, grout between them.
ColourImage tiles() {
  return drawWall([](int x, int y) {
    const int tx = x / 64, ty = y / 64;
    const float lx = x % 64 - 31.5f, ly = y % 64 - 31.5f;
    const float edge = 31.5f - std::max(std::fabs(lx), std::fabs(ly));
    const bool white = (tx + ty) % 2 == 0;
    const Colour ground = white ? rgb(0xEDE8D8) : rgb(0x1D4DB0);
    const Colour paint = white ? rgb(0x1D4DB0) : rgb(0xF0C850);
    const float r = std::sqrt(lx * lx + ly * ly), angle = std::atan2(ly, lx);
    float figure;
    if (white) {  // a four-petalled flower
      const float petal = 8 + 14 * std::fabs(std::cos(2 * angle));
      figure = coverage(r - petal) - coverage(r - 4) * 0.7f;
    } else {  // a diamond outline around a dot
      figure = coverage(std::fabs(std::fabs(lx) + std::fabs(ly) - 19) - 2.5f) + coverage(r - 4.5f);
    }
    Colour colour = mix(ground, paint, clamp01(figure));
    colour = colour * (1 + 0.3f * (1 - smoothstep(2, 7, edge)) * (lx + ly < 0 ? 1.0f : -1.0f));
    colour = colour + rgb(0xFFFFFF) * 0.25f * std::exp(-std::pow((lx - ly) / 10 + 2, 2.0f));  // gloss
    return mix(rgb(0x3A3630), colour, smoothstep(0.5f, 2.5f, edge));
  });
}

// Honeycomb: dark cells with neon edges. Centres on rows 32 pixels apart, every other row moved
// by half a cell, eight by eight, so the pattern repeats across the picture.
ColourImage honeycomb() {
  return drawWall([](int x, int y) {
    struct Centre {
      float x, y;
      int id;
    };
    Centre near[9];
    int count = 0, best = 0;
    for (int row = y / 32 - 1; row <= y / 32 + 1; ++row)
      for (int column = x / 32 - 1; column <= x / 32 + 1; ++column) {
        const int shift = wrap(row, 8) % 2;
        near[count] = {column * 32 + 16.0f + shift * 16, row * 32 + 16.0f,
                       wrap(row, 8) * 8 + wrap(column, 8)};
        if (std::hypot(x - near[count].x, y - near[count].y) < std::hypot(x - near[best].x, y - near[best].y))
          best = count;
        ++count;
      }
    const Centre& own = near[best];
    const float fromCentre = std::hypot(x - own.x, y - own.y);
    // Distance to the cell's border: to the nearest bisector between its centre and another.
    float edge = 1e9f;
    for (int i = 0; i < count; ++i) {
      const float spacing = std::hypot(near[i].x - own.x, near[i].y - own.y);
      if (i == best || spacing < 1) continue;
      const float other = std::hypot(x - near[i].x, y - near[i].y);
      edge = std::min(edge, (other * other - fromCentre * fromCentre) / (2 * spacing));
    }
    const int id = own.id;
    const Colour cell = hueColour(0.55f + 0.3f * hashUnit(id, 0, 51)) * (0.12f + 0.12f * hashUnit(id, 1, 51));
    const Colour neon = hashUnit(id, 2, 51) > 0.7f ? rgb(0xFF40D0) : rgb(0x40F0FF);
    return cell * (1 + fromCentre / 20) + neon * (coverage(edge - 1.2f) + 0.6f * std::exp(-edge / 4));
  });
}

// Lava: dark plates of crust with glowing cracks between them.
ColourImage lava() {
  return drawWall([](int x, int y) {
    const CellDistances c = cellularNoise(float(x), float(y), Size, 8, 61);
    const float gap = c.second - c.nearest;
    const float grain = fractalNoise(float(x), float(y), Size, 16, 4, 0.55f, 63);
    const Colour crust = rgb(0x2A211E) * (0.8f + 0.5f * grain) + rgb(0x503020) * (0.5f * hashUnit(int(c.cell & 1023), 0, 65));
    const float heat = std::exp(-gap / 2.5f) + 0.35f * std::exp(-gap / 9);
    const Colour glow = ramp({{0, rgb(0x000000)}, {0.3f, rgb(0xC02008)}, {0.7f, rgb(0xFF8A10)}, {1.0f, rgb(0xFFF0A0)}}, clamp01(heat));
    return crust * (1 - clamp01(heat)) + glow;
  });
}

// Lapis: deep blue stone with winding gold veins and flecks.
ColourImage lapis() {
  return drawWall([](int x, int y) {
    const float turbulence = fractalNoise(float(x), float(y), Size, 4, 5, 0.55f, 71);
    const float t = (x + y) * TwoPi * 2 / Size + 7 * turbulence;
    const float vein = std::exp(-std::pow(std::sin(t) * 7, 2.0f));
    const float cloud = fractalNoise(float(x), float(y), Size, 8, 4, 0.6f, 73);
    Colour colour = mix(rgb(0x142064), rgb(0x3050C0), 0.5f + 0.5f * cloud);
    const float fleck = smoothstep(0.8f, 0.95f, hashUnit(x, y, 75)) * smoothstep(0.1f, 0.4f, cloud);
    colour = mix(colour, rgb(0xF0C050), clamp01(vein + fleck));
    return colour + rgb(0xFFE8A0) * 0.4f * std::pow(vein, 4.0f);
  });
}

}  // namespace

std::vector<PictureFile> tharnPictures() {
  const std::pair<const char*, ColourImage (*)()> walls[] = {
      {"bricks", bricks}, {"circuit", circuit}, {"plasma", plasma}, {"rings", rings},
      {"tiles", tiles},   {"honeycomb", honeycomb}, {"lava", lava}, {"lapis", lapis}};
  // Channels stay at or below 38, so the settled picture stays below white between beats.
  constexpr float StoredBrightness = 0.15f;
  std::vector<PictureFile> files;
  for (const auto& [name, draw] : walls) {
    ColourImage wall = draw();
    for (Colour& colour : wall.pixels)
      colour = Colour{clamp01(colour.r), clamp01(colour.g), clamp01(colour.b)} * StoredBrightness;
    const std::vector<uint32_t> words = wall.words();
    files.push_back({std::string("tharn_") + name + ".tga", encodeTga24(words.data(), Size, Size),
                     Size, Size, words});
  }
  return files;
}

}  // namespace pictures
