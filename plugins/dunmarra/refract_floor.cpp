// The refraction of the pool floor, four pixels at a time (eight where the processor has AVX2):
// the slopes, shade rows and sample cells in vector lanes, then each cell's colour and shade
// looked up from small tables. (Gathering the lookups in AVX2 measured slower here than making
// them one by one.) Also the wave step and the refraction in one pass.
#include <vector>

#include "water.h"

namespace dunmarra {
namespace {

// The shaded floor colours as one small table: shade row r, colour c at r x 8 + c.
constexpr int ColourSlots = 8;
static_assert(FloorColours.size() <= ColourSlots);
using CompactShades = std::array<uint32_t, ShadeRows * ColourSlots>;

CompactShades compactShades(const ShadedColours& shaded) {
  CompactShades table{};
  for (int row = 0; row < ShadeRows; ++row)
    for (size_t c = 0; c < FloorColours.size(); ++c) table[row * ColourSlots + c] = shaded[row][c];
  return table;
}

struct RowInputs {
  const int32_t *above, *middle, *below;
  int32_t y, width, height;
};

template <int Lanes>
struct LaneInts;
template <>
struct LaneInts<4> {
  typedef int32_t Type __attribute__((vector_size(16)));
};
template <>
struct LaneInts<8> {
  typedef int32_t Type __attribute__((vector_size(32)));
};

// Interior columns 1 .. until - 1 of one row by four (SSE2) or eight: the slopes, shade rows and
// sample cells in lanes, the floor and shade looked up one by one; returns the first column not
// done.
template <int Lanes>
[[gnu::always_inline]] inline int32_t refractInLanes(const RowInputs& row, const Floor& floor,
                                                     const CompactShades& shades, uint32_t* out) {
  using Ints = typename LaneInts<Lanes>::Type;
  const int32_t W = row.width, until = W - 1;
  const Ints zero{}, lastColumn = zero + (W - 1), lastRow = zero + (row.height - 1), high = zero + 31;
  Ints lanes;
  for (int k = 0; k < Lanes; ++k) lanes[k] = k;
  int32_t x = 1;
  for (; x + Lanes <= until; x += Lanes) {
    Ints above, below, left, right;
    __builtin_memcpy(&above, row.above + x, sizeof above);
    __builtin_memcpy(&below, row.below + x, sizeof below);
    __builtin_memcpy(&left, row.middle + x - 1, sizeof left);
    __builtin_memcpy(&right, row.middle + x + 1, sizeof right);
    const Ints dx = above - below, dy = left - right;
    // Row (s >> 1) with s = clamp((dx + dy + 128) / 4, 0, 63): an arithmetic shift by 3 agrees
    // with the truncated quotient wherever the clamp leaves a value above 0.
    Ints shadeRow = (dx + dy + 128) >> 3;
    shadeRow = shadeRow < zero ? zero : shadeRow > high ? high : shadeRow;
    Ints sx = x + lanes + dx, sy = row.y + dy;
    sx = sx < zero ? zero : sx > lastColumn ? lastColumn : sx;
    sy = sy < zero ? zero : sy > lastRow ? lastRow : sy;
    for (int k = 0; k < Lanes; ++k) out[x + k] = shades[shadeRow[k] * ColourSlots + floor.at(sx[k], sy[k])];
  }
  return x;
}

int32_t refractFours(const RowInputs& row, const Floor& floor, const CompactShades& shades, uint32_t* out) {
  return refractInLanes<4>(row, floor, shades, out);
}

[[gnu::target("avx2")]] int32_t refractEights(const RowInputs& row, const Floor& floor,
                                                      const CompactShades& shades, uint32_t* out) {
  return refractInLanes<8>(row, floor, shades, out);
}

bool avx2Available() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}

}  // namespace

namespace {

// What a picture row needs beyond the surface: the shaded colours, and the lanes to go by.
struct Refraction {
  ShadedColours shaded;
  CompactShades compact;
  RefractLanes lanes;
  uint32_t* pixels;
  int32_t pitch;

  Refraction(const ShadeTable& shade, RefractLanes lanes, int32_t W, int32_t H, uint32_t* pixels, int32_t pitch)
      : shaded(shadeColours(FloorColours, shade)),
        compact(compactShades(shaded)),
        // The lanes hold cell numbers in 32 bits; beyond that (and at four lanes, columns and
        // rows) the pixels go one by one.
        lanes(int64_t{W} * H > INT32_MAX                              ? RefractLanes::Plain
              : lanes == RefractLanes::Best                           ? (avx2Available() ? RefractLanes::Avx2 : RefractLanes::Sse2)
                                                                      : lanes),
        pixels(pixels),
        pitch(pitch) {}

  uint32_t* pictureRow(int32_t y) const { return pixels + static_cast<ptrdiff_t>(y) * pitch; }

  // The top and bottom rows black.
  void blackEdges(int32_t W, int32_t H) const {
    std::memset(pictureRow(0), 0, sizeof(uint32_t) * W);
    if (H > 1) std::memset(pictureRow(H - 1), 0, sizeof(uint32_t) * W);
  }

  // Interior row y, its first and last pixel black.
  void row(const Grid<int32_t>& height, const Floor& floor, int32_t y) const {
    const int32_t W = height.width, H = height.height;
    uint32_t* out = pictureRow(y);
    out[0] = 0;
    out[W - 1] = 0;
    const RowInputs inputs{height.row(y - 1), height.row(y), height.row(y + 1), y, W, H};
    int32_t x = 1;
    if (lanes == RefractLanes::Avx2) x = refractEights(inputs, floor, compact, out);
    else if (lanes == RefractLanes::Sse2) x = refractFours(inputs, floor, compact, out);
    for (; x < W - 1; ++x)
      out[x] = refractedPixel(inputs.above, inputs.middle, inputs.below, x, y, W, H, floor, shaded);
  }
};

}  // namespace

void refractFloor(const Grid<int32_t>& height, const Floor& floor, const ShadeTable& shade, uint32_t* pixels,
                  int32_t pitch, int threads, RefractLanes lanes) {
  const int32_t W = height.width, H = height.height;
  if (lanes == RefractLanes::Plain) {
    refract(height, floor, FloorColours, shade, pixels, pitch, threads);
    return;
  }
  const Refraction refraction(shade, lanes, W, H, pixels, pitch);
  refraction.blackEdges(W, H);
  if (H < 3) return;
  platform::forEachRowBand(H - 2, threads, MinimumBandRows, [&](int first, int end) {
    for (int32_t y = first + 1; y < end + 1; ++y) refraction.row(height, floor, y);
  });
}

void stepAndRefract(Grid<int32_t>& heightA, const Grid<int32_t>& heightB, const Floor& floor, const ShadeTable& shade,
                    uint32_t* pixels, int32_t pitch, int threads, RefractLanes lanes) {
  const int32_t W = heightA.width, H = heightA.height;
  if (W < 3 || H < 3 || lanes == RefractLanes::Plain) {
    waveStep(heightA, heightB, threads);
    refractFloor(heightA, floor, shade, pixels, pitch, threads, lanes);
    return;
  }
  const Refraction refraction(shade, lanes, W, H, pixels, pitch);
  refraction.blackEdges(W, H);
  // A band steps its rows and draws each picture row whose surface rows above and below are its
  // own or the never-stepped edge rows; the few rows beside another band are drawn after all.
  std::vector<uint8_t> drawn(static_cast<size_t>(H), 0);
  platform::forEachRowBand(H - 2, threads, MinimumBandRows, [&](int first, int end) {
    const auto ready = [&](int32_t y) { return (y > first && y <= end) || y == 0 || y == H - 1; };
    for (int32_t y = first + 1; y <= end; ++y) {
      waveStepRow(heightA, heightB, y);
      if (ready(y - 2) && ready(y - 1)) {
        refraction.row(heightA, floor, y - 1);
        drawn[y - 1] = 1;
      }
    }
    if (ready(end + 1) && ready(end - 1)) {
      refraction.row(heightA, floor, end);
      drawn[end] = 1;
    }
  });
  for (int32_t y = 1; y < H - 1; ++y)
    if (!drawn[y]) refraction.row(heightA, floor, y);
}

}  // namespace dunmarra
