// The feedback effects that filter the previous picture: blur, split-and-blur and ripple.
#include <cmath>
#include <numbers>

#include "state.h"
#include "platform/row_bands.h"

namespace brellow {
namespace {

// Five-cell blur of one row, byte by byte (blue, green, red and the top byte alike):
// (centre + left + right + above + below) x 19 / 100, for columns 1 .. W - 2.
void blurRow(const uint32_t* above, const uint32_t* centre, const uint32_t* below, uint32_t* out,
             int32_t width) {
  const auto* up = reinterpret_cast<const uint8_t*>(above);
  const auto* middle = reinterpret_cast<const uint8_t*>(centre);
  const auto* down = reinterpret_cast<const uint8_t*>(below);
  auto* result = reinterpret_cast<uint8_t*>(out);
  for (int32_t i = 4; i < 4 * (width - 1); ++i) {
    const unsigned sum = middle[i - 4] + middle[i] + middle[i + 4] + up[i] + down[i];
    result[i] = static_cast<uint8_t>(sum * 19 / 100);
  }
}

// The ripple's five-cell average, byte by byte: (sum of the five) x 98 / 500. The bytes are summed
// in pairs, 16 bits apart, which leaves room for five times 255.
inline uint32_t rippleAverage(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) {
  constexpr uint32_t Lanes = 0x00FF00FF;
  const uint32_t even = (a & Lanes) + (b & Lanes) + (c & Lanes) + (d & Lanes) + (e & Lanes);
  const uint32_t odd = (a >> 8 & Lanes) + (b >> 8 & Lanes) + (c >> 8 & Lanes) + (d >> 8 & Lanes) +
                       (e >> 8 & Lanes);
  auto scale = [](uint32_t sum) { return sum * 98 / 500; };
  return scale(even & 0xFFFF) | scale(odd & 0xFFFF) << 8 | scale(even >> 16) << 16 |
         scale(odd >> 16) << 24;
}

void buildRippleMap(const TrigTables& trig, int32_t width, int32_t height, RippleMap& map) {
  map.width = width;
  map.height = height;
  map.scale.resize(static_cast<size_t>(width) * height);
  const int32_t meanSide = (width + height) / 2;
  for (int32_t j = 0; j < height; ++j) {
    for (int32_t k = 0; k < width; ++k) {
      // Distance from the centre in quarter pixels, 1024 per mean side length.
      const int64_t b = 4 * int64_t{k} - 2 * int64_t{width};
      const int64_t d = 4 * int64_t{j} - 2 * int64_t{height};
      const auto e = static_cast<int64_t>(1024.0 * std::sqrt(static_cast<double>(b * b + d * d)) / meanSide);
      map.scale[static_cast<size_t>(j) * width + k] =
          static_cast<uint8_t>(trig.CosTable1024[e & 1023] * 16 / 1024 + 143);
    }
  }
}


// Row j of the ripple: every cell averages five cells around a source a little nearer the centre.
void rippleRow(const PreviousPicture& previous, const RippleMap& map, int32_t j, uint32_t* work) {
  const int32_t width = previous.width, height = previous.height;
  const uint8_t* scales = &map.scale[static_cast<size_t>(j) * width];
  uint32_t* out = work + static_cast<ptrdiff_t>(j) * width;
  for (int32_t k = 0; k < width; ++k) {
    const int32_t g = scales[k];
    const int32_t h = (j - height / 2) * g / 160 + height / 2;
    const int32_t l = (k - width / 2) * g / 160 + width / 2;
    if (l >= 1 && l < width - 1 && h >= 1 && h < height - 1) {
      const uint32_t* centre = previous.row(h) + l;
      out[k] = rippleAverage(centre[0], centre[-1], centre[1], centre[-previous.pitch], centre[previous.pitch]);
    } else {
      // Only pictures two or fewer cells across sample at their edge; the cells beyond count
      // as black.
      out[k] = rippleAverage(previous.atOrZero(l, h), previous.atOrZero(l - 1, h),
                             previous.atOrZero(l + 1, h), previous.atOrZero(l, h - 1),
                             previous.atOrZero(l, h + 1));
    }
  }
}

}  // namespace

void buildTrigTables(TrigTables& tables) {
  for (int i = 0; i < 1024; ++i) {
    const double angle = i * 2.0 * std::numbers::pi / 1024.0;
    tables.SinTable1024[i] = static_cast<int32_t>(std::floor(std::sin(angle) * 1024.0));
    tables.CosTable1024[i] = static_cast<int32_t>(std::floor(std::cos(angle) * 1024.0));
  }
}

void blur(const PreviousPicture& previous, uint32_t* work) {
  const int32_t width = previous.width;
  for (int32_t row = 1; row < previous.height - 1; ++row)
    blurRow(previous.row(row - 1), previous.row(row), previous.row(row + 1),
            work + static_cast<ptrdiff_t>(row) * width, width);
}

void splitAndBlur(const PreviousPicture& previous, uint32_t* work) {
  const int32_t width = previous.width, height = previous.height;
  for (int32_t row = 2; row < height - 2; ++row) {
    // The upper half creeps up, the lower half down.
    const int32_t source = row < height / 2 ? row + 1 : row - 1;
    blurRow(previous.row(source - 1), previous.row(source), previous.row(source + 1),
            work + static_cast<ptrdiff_t>(row) * width, width);
  }
}

void ripple(const PreviousPicture& previous, const TrigTables& trig, RippleMap& map, uint32_t* work,
            int threads) {
  const int32_t width = previous.width, height = previous.height;
  if (map.width != width || map.height != height) buildRippleMap(trig, width, height, map);
  platform::forEachRowBand(height, threads, 16, [&](int32_t firstRow, int32_t endRow) {
    for (int32_t j = firstRow; j < endRow; ++j) rippleRow(previous, map, j, work);
  });
}

}  // namespace brellow
