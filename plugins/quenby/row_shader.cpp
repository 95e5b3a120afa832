// Four-lane vectors pass only between the inlined helpers here; the note that their calling
// convention differs without AVX does not concern them.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "row_shader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "sine.h"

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

// Columns per pass through the stages below: small enough for the stack, a multiple of the lanes.
constexpr int32_t ChunkColumns = 256;

// The quick sine where a lane is within its range; nan elsewhere, which fails every comparison
// below and so sends the pixel to the exact path.
template <typename Double, typename Int>
[[gnu::always_inline]] inline Double quickSineOrNan(Double x) {
  const Int inRange = (x <= QuickSineLimit) & (x >= -QuickSineLimit);
  const Double nan = Double{} + std::numeric_limits<double>::quiet_NaN();
  return inRange ? quickSine<Double, Int>(x) : nan;
}

// The palette indices of one row, Lanes columns at a time. Inlined into each caller, so that it
// is compiled for the caller's instruction set.
template <int Lanes>
[[gnu::always_inline]] inline void paletteIndicesInLanes(const ShaderParameters& p,
                                                         const PolarPoint* rowPoints,
                                                         int32_t width, int32_t row,
                                                         RowScratch& scratch) {
  using Double = typename LaneTypes<Lanes>::Double;
  using Int = typename LaneTypes<Lanes>::Int;

  const int32_t centre = width / 2;  // columns run from -centre to width - 1 - centre <= centre
  scratch.innerSine.resize(static_cast<size_t>(centre) + Lanes + 1);
  scratch.indices.resize(static_cast<size_t>(width));
  double* innerSine = scratch.innerSine.data();

  // The inner sine depends on the radius alone, and the columns centre - o and centre + o have
  // the same radius bit for bit: one sine serves both.
  for (int32_t offset = 0; offset <= centre; offset += Lanes) {
    Double angle;
    for (int lane = 0; lane < Lanes; ++lane) {
      const int32_t column = centre - std::min(offset + lane, centre);
      angle[lane] = p.ripplePhase + rowPoints[column].radius / p.rippleScale;
    }
    const Double sine = quickSineOrNan<Double, Int>(angle);
    for (int lane = 0; lane < Lanes; ++lane) innerSine[offset + lane] = sine[lane];
  }

  // Each stage is a short loop of independent iterations, which keeps the processor's pipelines
  // full. Chunks start at even columns, so the dither lanes are the same for every group.
  const double depth = p.rippleDepth;
  Double dither;
  for (int lane = 0; lane < Lanes; ++lane) dither[lane] = ditherOffset(row, lane);
  constexpr int32_t Groups = ChunkColumns / Lanes;
  Double argument[Groups], nearest[Groups];
  Int decided[Groups];
  for (int32_t first = 0; first < width; first += ChunkColumns) {
    const int32_t count = std::min(ChunkColumns, width - first);
    const int32_t groups = (count + Lanes - 1) / Lanes;
    for (int32_t group = 0; group < groups; ++group) {
      Double inner, armsTerm, twistTerm;
      for (int lane = 0; lane < Lanes; ++lane) {
        // Past the row's end a lane repeats the last column; its result is not used.
        const int32_t column = std::min(first + group * Lanes + lane, width - 1);
        const PolarPoint& point = rowPoints[column];
        inner[lane] = innerSine[std::abs(column - centre)];
        armsTerm[lane] = p.armsFactor * point.angle;  // float products, as the exact path has them
        twistTerm[lane] = p.twist * point.radius;
      }
      argument[group] = depth * inner + armsTerm + twistTerm;
    }
    for (int32_t group = 0; group < groups; ++group) {
      const Double sum = quickSineOrNan<Double, Int>(argument[group]) * 254.0 + dither;
      nearest[group] = (sum + RoundingShift) - RoundingShift;
      decided[group] = (sum - nearest[group] < NearestBound) & (nearest[group] - sum < NearestBound);
    }
    uint8_t* indices = scratch.indices.data() + first;
    for (int32_t i = 0; i < count; ++i) {
      const int32_t group = i / Lanes, lane = i % Lanes, column = first + i;
      indices[i] = static_cast<uint8_t>(
          decided[group][lane] ? std::abs(static_cast<int>(nearest[group][lane]))
                               : exactPaletteIndex(p, rowPoints[column], row, column));
    }
  }
}

}  // namespace

void buildCombineTable(const Palette& palette, int32_t mode, CombineTable& table) {
  for (int index = 0; index < 256; ++index) {
    for (uint32_t old = 0; old < 256; ++old) {
      table.rows[index][old] = combine(old * 0x010101u, palette[index], mode);
    }
  }
}

void rowPaletteIndicesPortable(const ShaderParameters& parameters, const PolarPoint* rowPoints,
                               int32_t width, int32_t row, RowScratch& scratch) {
  if (width > 0) paletteIndicesInLanes<2>(parameters, rowPoints, width, row, scratch);
}

[[gnu::target("avx2")]] void rowPaletteIndicesAvx2(const ShaderParameters& parameters,
                                                   const PolarPoint* rowPoints, int32_t width,
                                                   int32_t row, RowScratch& scratch) {
  if (width > 0) paletteIndicesInLanes<4>(parameters, rowPoints, width, row, scratch);
}

bool avx2Available() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}

void rowPaletteIndices(const ShaderParameters& parameters, const PolarPoint* rowPoints,
                       int32_t width, int32_t row, RowScratch& scratch) {
  if (avx2Available()) rowPaletteIndicesAvx2(parameters, rowPoints, width, row, scratch);
  else rowPaletteIndicesPortable(parameters, rowPoints, width, row, scratch);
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
