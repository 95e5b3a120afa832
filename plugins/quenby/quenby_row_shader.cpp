#include "quenby_row_shader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "quenby_sine.h"

namespace quenby {
namespace {

// The quick sines differ from the runtime's by less than QuickSineError each; with the depth
// d <= 16 and the double rounding of an argument below 2^20, v is off by less than 1.8e-6 and a
// sum v x 254 + dither by less than 4.6e-4. Rounding to float moves a sum below 256 by at most
// 2^-17. Away from a half-integer by more than IndexMargin (twice what is needed), the quick and
// the exact sum therefore have the same nearest integer; nearer to one (about 0.2% of the
// pixels) the exact path decides.
constexpr double IndexMargin = 1.0 / 1024;
constexpr double NearestBound = 0.5 - IndexMargin;

// Columns per pass through the stages below: small enough for the stack.
constexpr int32_t ChunkColumns = 256;

// The quick sine where a lane is within its range; nan elsewhere, which fails every comparison
// below and so sends the pixel to the exact path.
Double2 quickSineOrNan(Double2 x) {
  const Int2 inRange = (x <= QuickSineLimit) & (x >= -QuickSineLimit);
  const Double2 nan = {std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::quiet_NaN()};
  return inRange ? quickSine(x) : nan;
}

}  // namespace

void buildCombineTable(const Palette& palette, int32_t mode, CombineTable& table) {
  for (int index = 0; index < 256; ++index) {
    for (uint32_t old = 0; old < 256; ++old) {
      table.rows[index][old] = combine(old * 0x010101u, palette[index], mode);
    }
  }
}

void rowPaletteIndices(const ShaderParameters& p, const PolarPoint* rowPoints, int32_t width,
                       int32_t row, RowScratch& scratch) {
  if (width <= 0) return;
  const int32_t centre = width / 2;  // columns run from -centre to width - 1 - centre <= centre
  scratch.innerSine.resize(static_cast<size_t>(centre) + 2);
  scratch.indices.resize(static_cast<size_t>(width));
  double* innerSine = scratch.innerSine.data();

  // The inner sine depends on the radius alone, and the columns centre - o and centre + o have
  // the same radius bit for bit: one sine serves both.
  for (int32_t offset = 0; offset <= centre; offset += 2) {
    const int32_t next = offset + 1 <= centre ? offset + 1 : offset;
    const Double2 angle = {p.ripplePhase + rowPoints[centre - offset].radius / p.rippleScale,
                           p.ripplePhase + rowPoints[centre - next].radius / p.rippleScale};
    const Double2 sine = quickSineOrNan(angle);
    innerSine[offset] = sine[0];
    innerSine[offset + 1] = sine[1];
  }

  // Columns in pairs, one pair per lane pair; each stage is a short loop of independent
  // iterations, which keeps the processor's pipelines full. Chunks start at even columns, so
  // the dither of the two lanes is the same for every pair of the row.
  const double depth = p.rippleDepth;
  const Double2 dither = {ditherOffset(row, 0), ditherOffset(row, 1)};
  Double2 argument[ChunkColumns / 2], nearest[ChunkColumns / 2];
  Int2 decided[ChunkColumns / 2];
  for (int32_t first = 0; first < width; first += ChunkColumns) {
    const int32_t count = std::min(ChunkColumns, width - first);
    const int32_t pairs = (count + 1) / 2;
    for (int32_t pair = 0; pair < pairs; ++pair) {
      const int32_t left = first + 2 * pair;
      const int32_t right = left + 1 < width ? left + 1 : left;
      const PolarPoint& a = rowPoints[left];
      const PolarPoint& b = rowPoints[right];
      const Double2 inner = {innerSine[std::abs(left - centre)], innerSine[std::abs(right - centre)]};
      const Double2 armsTerm = {p.armsFactor * a.angle, p.armsFactor * b.angle};
      const Double2 twistTerm = {p.twist * a.radius, p.twist * b.radius};
      argument[pair] = depth * inner + armsTerm + twistTerm;
    }
    for (int32_t pair = 0; pair < pairs; ++pair) {
      const Double2 sum = quickSineOrNan(argument[pair]) * 254.0 + dither;
      nearest[pair] = (sum + RoundingShift) - RoundingShift;
      decided[pair] = (sum - nearest[pair] < NearestBound) & (nearest[pair] - sum < NearestBound);
    }
    for (int32_t i = 0; i < count; ++i) {
      const int32_t pair = i / 2, lane = i % 2, column = first + i;
      scratch.indices[column] = static_cast<uint8_t>(
          decided[pair][lane] ? std::abs(static_cast<int>(nearest[pair][lane]))
                              : exactPaletteIndex(p, rowPoints[column], row, column));
    }
  }
}

void shadeRows(uint32_t* pixels, int32_t width, int32_t pitch, int32_t firstRow, int32_t endRow,
               const PolarTable& polarTable, const ShaderParameters& parameters,
               const CombineTable& combineTable) {
  RowScratch scratch;
  for (int32_t row = firstRow; row < endRow; ++row) {
    uint32_t* line = pixels + static_cast<size_t>(row) * static_cast<size_t>(pitch);
    const PolarPoint* points =
        polarTable.data() + static_cast<size_t>(row) * static_cast<size_t>(width);
    rowPaletteIndices(parameters, points, width, row, scratch);
    for (int32_t column = 0; column < width; ++column) {
      const uint32_t old = line[column];
      const uint32_t* combined = combineTable.rows[scratch.indices[column]];
      line[column] = (combined[(old >> 16) & 0xFF] & 0xFF0000u) |
                     (combined[(old >> 8) & 0xFF] & 0x00FF00u) | (combined[old & 0xFF] & 0x0000FFu);
    }
  }
}

}  // namespace quenby
