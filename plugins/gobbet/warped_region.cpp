// Drawing: the stretched picture, and the regions where a vector map moves it about.
#include <algorithm>
#include <cstddef>

#include "state.h"

namespace gobbet {

void drawPicture(const Canvas& canvas, int32_t firstRow, int32_t endRow) {
  // Picture column of every screen column, once for all rows: (x * ustep) >> 8 stays in 0..255
  // because ustep = 0xFFFF / width.
  std::vector<uint8_t> columns(static_cast<size_t>(canvas.width));
  for (int32_t x = 0; x < canvas.width; ++x) columns[static_cast<size_t>(x)] = static_cast<uint8_t>((x * canvas.ustep) >> 8);
  const uint32_t* previous = nullptr;
  int32_t previousSourceRow = -1;
  for (int32_t y = firstRow; y < endRow; ++y) {
    const int32_t sourceRow = ((y * canvas.vstep) >> 8) & 0xFF;
    uint32_t* out = canvas.pixels + static_cast<ptrdiff_t>(y) * canvas.pitch;
    if (sourceRow == previousSourceRow) {  // a taller frame shows a picture row several times
      std::copy(previous, previous + canvas.width, out);
    } else {
      const uint8_t* source = canvas.picture + static_cast<size_t>(sourceRow) * PictureSize;
      for (int32_t x = 0; x < canvas.width; ++x) out[x] = canvas.palette[source[columns[static_cast<size_t>(x)]]];
    }
    previous = out;
    previousSourceRow = sourceRow;
  }
}

void drawWarpedRegion(const Canvas& canvas, const VectorMap& map, int32_t sx, int32_t sy,
                      int32_t px, int32_t py, int32_t firstRow, int32_t endRow) {
  const int32_t x0 = px * canvas.width / 256, y0 = py * canvas.height / 256;
  const int32_t ustart = x0 * canvas.ustep, vstart = y0 * canvas.vstep;
  // Sample row i lands on screen row y0 + 1 + i. For every frame size the map ends inside the
  // frame (its size is a fraction of the frame's); the bounds only make that plain.
  const int32_t firstSample = std::max(0, firstRow - (y0 + 1));
  const int32_t endSample = std::min({map.height, endRow - (y0 + 1), canvas.height - (y0 + 1)});
  const int32_t columns = std::min(map.width, canvas.width - x0);
  for (int32_t i = firstSample; i < endSample; ++i) {
    const int32_t v = vstart + i * canvas.vstep;
    const int32_t* dx = map.dx.data() + static_cast<size_t>(i) * map.width;
    const int32_t* dy = map.dy.data() + static_cast<size_t>(i) * map.width;
    uint32_t* out = canvas.pixels + static_cast<ptrdiff_t>(y0 + 1 + i) * canvas.pitch + x0;
    for (int32_t j = 0; j < columns; ++j) {
      const int32_t u = ustart + j * canvas.ustep;
      // Products in 64 bits: a loud treble sample (16.16) times b3 above about 219 passes 2^31,
      // and a 32-bit product would throw the row to the far side of the picture. The quotient
      // fits 32 bits easily. A position moved before the picture's first row or column wraps
      // round to its far side (the low 8 bits), never before the table.
      const int32_t rowShift = static_cast<int32_t>(int64_t{dy[j]} * sy / 150000);
      const int32_t columnShift = static_cast<int32_t>(int64_t{dx[j]} * sx / 150000);
      const uint32_t row = (static_cast<uint32_t>(v + rowShift) >> 8) & 0xFF;
      const uint32_t column = (static_cast<uint32_t>(u + columnShift) >> 8) & 0xFF;
      out[j] = canvas.palette[canvas.picture[row * PictureSize + column]];
    }
  }
}

}  // namespace gobbet
