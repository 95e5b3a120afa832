/*
 * Hashes integer coordinates and a seed into repeatable pseudo-random values and builds smooth and
 * cellular noise from them. The smooth noise blends gradients at the four lattice points round a
 * position, and its layered form sums that at doubling cell counts. Both kinds wrap lattice
 * coordinates before hashing, which makes opposite edges match.
 */
#include "noise.h"

#include <cmath>

#include "raster.h"

namespace pictures {

uint32_t hash(uint32_t a, uint32_t b, uint32_t seed) {
  // The offset on b keeps all-zero input from giving h = 0, which the rounds below would leave at
  // 0.
  uint32_t h = seed * 0x9E3779B9u ^ a * 0x85EBCA6Bu ^ (b + 0x632BE5ABu) * 0xC2B2AE35u;
  for (int round = 0; round < 2; ++round) {
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
  }
  return h ^ (h >> 16);
}

float hashUnit(int a, int b, uint32_t seed) {
  // Keeping 24 bits lets a float hold the value exactly, so the largest result is 16777215 /
  // 16777216. With all 32 bits, rounding could reach 1.
  return static_cast<float>(hash(static_cast<uint32_t>(a), static_cast<uint32_t>(b), seed) >> 8) /
         16777216.0f;
}

namespace {

// Eight gradient directions; no trigonometry, so no library differences between machines.
const float Diagonal = 0.70710678f;
const float GradientX[8] = {1, -1, 0, 0, Diagonal, -Diagonal, Diagonal, -Diagonal};
const float GradientY[8] = {0, 0, 1, -1, Diagonal, Diagonal, -Diagonal, -Diagonal};

float fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

float corner(int ix, int iy, int cells, uint32_t seed, float dx, float dy) {
  const uint32_t g = hash(static_cast<uint32_t>(wrap(ix, cells)),
                          static_cast<uint32_t>(wrap(iy, cells)), seed) & 7;
  return GradientX[g] * dx + GradientY[g] * dy;
}

}  // namespace

float gradientNoise(float x, float y, int size, int cells, uint32_t seed) {
  const float lx = x * cells / size, ly = y * cells / size;
  // A plain cast would turn −0.5 into 0 and make dx negative; floor gives −1 and dx = 0.5.
  const float fx = std::floor(lx), fy = std::floor(ly);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const float dx = lx - fx, dy = ly - fy;
  const float top = mixf(corner(ix, iy, cells, seed, dx, dy),
                         corner(ix + 1, iy, cells, seed, dx - 1, dy), fade(dx));
  const float bottom = mixf(corner(ix, iy + 1, cells, seed, dx, dy - 1),
                            corner(ix + 1, iy + 1, cells, seed, dx - 1, dy - 1), fade(dx));
  return 1.4f * mixf(top, bottom, fade(dy));
}

// octaves must be at least 1, or the last line divides 0 by 0.
float fractalNoise(float x, float y, int size, int cells, int octaves, float gain, uint32_t seed) {
  float sum = 0, amplitude = 1, total = 0;
  for (int octave = 0; octave < octaves; ++octave) {
    sum += amplitude * gradientNoise(x, y, size, cells << octave, seed + 101u * octave);
    total += amplitude;
    amplitude *= gain;
  }
  return sum / total;
}

CellDistances cellularNoise(float x, float y, int size, int cells, uint32_t seed) {
  const float cellSize = static_cast<float>(size) / cells;
  const int cx = static_cast<int>(std::floor(x / cellSize));
  const int cy = static_cast<int>(std::floor(y / cellSize));
  CellDistances result{1e9f, 1e9f, 0};
  // Two squares each way are needed: the point in the middle square can be up to 0.9 × √2 ≈ 1.27
  // cells away, while one two squares off can be as near as 1.1.
  for (int j = cy - 2; j <= cy + 2; ++j)
    for (int i = cx - 2; i <= cx + 2; ++i) {
      // The wrapped indices serve only the hash; positions keep i and j, so a point across the
      // border lies at its true distance.
      const int wi = wrap(i, cells), wj = wrap(j, cells);
      const float px = (i + 0.1f + 0.8f * hashUnit(wi, wj, seed)) * cellSize;
      const float py = (j + 0.1f + 0.8f * hashUnit(wi, wj, seed + 7)) * cellSize;
      const float dx = px - x, dy = py - y;
      const float d = std::sqrt(dx * dx + dy * dy);
      if (d < result.nearest) {
        const float previous = result.nearest;
        result = {d, previous, hash(uint32_t(wi), uint32_t(wj), seed + 13)};
      } else if (d < result.second) {
        result.second = d;
      }
    }
  return result;
}

}  // namespace pictures
