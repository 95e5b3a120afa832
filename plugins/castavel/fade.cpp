// The fade: every frame each colour channel loses a fixed fraction of itself, a quarter (shift 2),
// an eighth (3) or a sixteenth (4), by channel as the pattern says.
#include <cstddef>

#include "state.h"

namespace castavel {

namespace {

template <int BlueShift, int GreenShift, int RedShift>
void fadeWithShifts(uint32_t* pixels, int32_t width, int32_t pitch, int32_t firstRow, int32_t endRow) {
  for (int32_t y = firstRow; y < endRow; ++y) {
    uint32_t* row = pixels + static_cast<ptrdiff_t>(y) * pitch;
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t p = row[x];
      const uint32_t loss = ((p & 0xFFu) >> BlueShift) | ((((p >> 8) & 0xFFu) >> GreenShift) << 8) |
                            ((((p >> 16) & 0xFFu) >> RedShift) << 16);
      row[x] = p - loss;  // each channel loses at most itself: no borrow into the next one
    }
  }
}

}  // namespace

void fadeRows(uint32_t* pixels, int32_t width, int32_t pitch, int32_t firstRow, int32_t endRow,
              int32_t pattern) {
  switch (pattern & 3) {
    case 0: fadeWithShifts<2, 3, 4>(pixels, width, pitch, firstRow, endRow); break;
    case 1: fadeWithShifts<3, 2, 4>(pixels, width, pitch, firstRow, endRow); break;
    case 2: fadeWithShifts<4, 2, 3>(pixels, width, pitch, firstRow, endRow); break;
    case 3: fadeWithShifts<4, 3, 2>(pixels, width, pitch, firstRow, endRow); break;
  }
}

}  // namespace castavel
