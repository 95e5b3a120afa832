#pragma once
// The resampling of the picture through a move map: for each pixel, bilinear in 16.16 from the
// previous picture at its map entry (or at the weighted mean of two maps' entries while they
// cross-fade), then decayed. A vector path (AVX2, chosen at run time) gives the same bytes.
#include <cstdint>

#include "layers/move_map.h"

namespace tavrix {

struct ResampleSource {
  const MapEntry* mapA = nullptr;
  const MapEntry* mapB = nullptr;  // read only when blending
  int32_t weightA = 256;           // 0..256: mapA's share when blending, of 256
  bool blend = false;
  const DecayTable* decay = nullptr;
  // W x H, with W + 1 readable bytes before and after it (IndexBuffers' margins).
  const uint8_t* from = nullptr;
  int32_t width = 0, height = 0;
};

// Rows [firstRow, endRow) of `to` (W bytes a row), through the fastest path this processor has.
void ResampleRows(const ResampleSource& source, uint8_t* to, int32_t firstRow, int32_t endRow);
// The same through plain code only: the reference the vector path is held to.
void ResampleRowsPlain(const ResampleSource& source, uint8_t* to, int32_t firstRow, int32_t endRow);
// True when ResampleRows takes the vector path for a picture of this size.
bool ResampleHasVectorPath(int32_t width, int32_t height);

}  // namespace tavrix
