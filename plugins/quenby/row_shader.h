#pragma once
// The shader over whole rows: palette indices through the quick sine, exactly those of
// exactPaletteIndex, then every pixel combined through a table built once per frame.
#include <cstdint>
#include <vector>

#include "shader.h"

namespace quenby {

// Each channel of a combined pixel depends only on that channel's old value, the palette entry
// and the mode: row `index` holds, for every old value o, the combine of the grey pixel
// (o, o, o) with palette[index].
struct CombineTable {
  uint32_t rows[256][256];
};
void buildCombineTable(const Palette& palette, int32_t mode, CombineTable& table);

// Working space of one thread, kept from row to row.
struct RowScratch {
  std::vector<double> innerSine;  // by distance of the column from the centre column
  std::vector<uint8_t> indices;   // by column
};

// Palette indices of one row of `width` pixels whose polar records start at rowPoints, into
// scratch.indices. rowPaletteIndices takes the AVX2 form where the processor has it; both forms
// give the same bits.
void rowPaletteIndices(const ShaderParameters& parameters, const PolarPoint* rowPoints,
                       int32_t width, int32_t row, RowScratch& scratch);
void rowPaletteIndicesPortable(const ShaderParameters& parameters, const PolarPoint* rowPoints,
                               int32_t width, int32_t row, RowScratch& scratch);
void rowPaletteIndicesAvx2(const ShaderParameters& parameters, const PolarPoint* rowPoints,
                           int32_t width, int32_t row, RowScratch& scratch);
bool avx2Available();

// The shader for the rows [firstRow, endRow) of the picture.
void shadeRows(uint32_t* pixels, int32_t width, int32_t pitch, int32_t firstRow, int32_t endRow,
               const PolarTable& polarTable, const ShaderParameters& parameters,
               const CombineTable& combineTable);

}  // namespace quenby
