// The tables: sines and roots in whole numbers, and the mapping tables that turn the flat
// texture into a tube, a bowl, a sphere or a wobbling tube. A mapping entry is the texel shown at
// that cell, row x 256 + column; a tube's texel row is its depth and column its angle.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "state.h"

namespace mirrowen {
namespace {

constexpr double AngleToTexels = 40.743665432689745;  // 256 / 2 pi

uint16_t entry(int32_t row, int32_t column) {
  return static_cast<uint16_t>((row & 255) << 8 | (column & 255));
}

// Calls make(x, y) for every table cell with x = column - 128 and y = row - 128.
template <typename Make>
void fill(MappingTable& table, const Make& make) {
  for (int32_t r = 0; r < TextureSide; ++r)
    for (int32_t k = 0; k < TextureSide; ++k) table[r * TextureSide + k] = make(k - 128, r - 128);
}

int32_t angleTexels(int32_t x, int32_t y) { return static_cast<int32_t>(std::atan2(y, x) * AngleToTexels); }

}  // namespace

int32_t isqrt(const RootTable& root, int64_t n) {
  if (n < 0) return 0;
  if (n < static_cast<int64_t>(root.size())) return root[static_cast<size_t>(n)];
  return static_cast<int32_t>(std::sqrt(static_cast<double>(n)));
}

void buildSineTable(SineTable& sine) {
  for (int i = 0; i < 1024; ++i)
    sine[i] = static_cast<int32_t>(std::floor(std::sin(i * 2 * std::numbers::pi / 1024) * 1024));
}

void buildRootTable(RootTable& root) {
  for (size_t n = 0; n < root.size(); ++n) root[n] = static_cast<uint8_t>(std::sqrt(static_cast<double>(n)));
}

void buildTubeTable(MappingTable& table) {
  fill(table, [](int32_t x, int32_t y) {
    const double d = std::sqrt(static_cast<double>(x * x + y * y));
    const int32_t depth = d > 0.01 ? static_cast<int32_t>(2560 / d) : 0;
    return entry(depth, angleTexels(x, y));
  });
}

void buildBowlTable(MappingTable& table) {
  fill(table, [](int32_t x, int32_t y) {
    return entry(static_cast<int32_t>((x * x + y * y) * 0.0064), angleTexels(x, y));
  });
}

void buildSphereTable(MappingTable& table) {
  fill(table, [](int32_t x, int32_t y) -> uint16_t {
    const double b = y * 0.005;
    const auto v = static_cast<int32_t>(std::acos(b) * 256 / std::numbers::pi);
    const double half = std::cos(std::asin(b)) * 200;
    if (x < -half || x > half) return 0;
    return entry(v, static_cast<int32_t>(std::acos(x / half) * 256 / std::numbers::pi));
  });
}

void buildWobbleTable(MappingTable& table, const Tables& tables, int32_t amplitude, int32_t phase) {
  table.fill(0);
  const auto put = [&table](int32_t row, int32_t column, int32_t texelRow, int32_t depth) {
    if (column >= 0 && column < TextureSide) table[row * TextureSide + column] = entry(texelRow, depth);
  };
  for (int32_t j = 0; j <= 128; ++j) {
    const int32_t y = j - 128, mirror = 255 - j;
    // The circle of radius q / 1024 is drawn in growing rings from the middle column outward;
    // the edges are the columns filled so far, the same for the row and its mirror.
    int32_t rightEdge = 128, leftEdge = 129;
    int32_t q = std::abs(y) * 1024 + 51, step = 51;
    while (q < 314368) {  // a radius of 307
      const int64_t scaled = int64_t{q >> 5} * (q >> 5) >> 10;
      const int32_t x = isqrt(tables.root, scaled - int64_t{y} * y);  // half-width at row y
      step += 51;
      const int32_t depth = q >= 1024 ? 2048 / (q >> 10) : 0;
      const int32_t centre = 128 + tables.sine[(phase + 4 * (amplitude * depth / 100)) & 1023] * 100 / 1024;
      const int32_t h = angleTexels(x, y);
      const int32_t right = std::clamp(centre + x, 0, 255), left = std::clamp(centre - x, 0, 255);
      for (int32_t c = rightEdge + 1; c <= right; ++c) put(j, c, h, depth);
      for (int32_t c = leftEdge - 1; c >= left; --c) put(j, c, -128 - h, depth);
      for (int32_t c = rightEdge + 1; c <= right; ++c) put(mirror, c, -h, depth);
      for (int32_t c = leftEdge - 1; c >= left; --c) put(mirror, c, h + 128, depth);
      rightEdge = right;
      leftEdge = left;
      q += step;
    }
  }
}

}  // namespace mirrowen
