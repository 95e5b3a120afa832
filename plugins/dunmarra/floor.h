#pragma once
// The pool floor: blue tiles with grout lines every 15 pixels, lighter away from the picture's
// edges, and the music's waveform drawn across it as a bright line five pixels thick.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "platform/row_bands.h"
#include "visual_plugin.h"

namespace dunmarra {

// Rows per thread below which clearing a band of a grid is not worth a thread.
inline constexpr int ClearBandRows = 64;

// Makes the elements of a vector without clearing them first, so that a big grid can be
// cleared by rows on every processor: a 4K height grid is 33 MB of fresh pages.
template <typename T>
struct UnclearedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnclearedAllocator<U>;
  };
  UnclearedAllocator() = default;
  template <typename U>
  UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Arguments>
  void construct(U* p, Arguments&&... arguments) {
    ::new (static_cast<void*>(p)) U(std::forward<Arguments>(arguments)...);
  }
};

// W x H cells in row-major order without gaps.
template <typename Cell>
struct Grid {
  int32_t width = 0, height = 0;
  std::vector<Cell, UnclearedAllocator<Cell>> cells;

  // Every cell Cell{}.
  void reset(int32_t w, int32_t h) {
    width = w;
    height = h;
    cells.clear();
    cells.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    const size_t rowCells = static_cast<size_t>(std::max(w, 0));
    platform::forEachRowBand(std::max(h, 0), platform::processorCount(), ClearBandRows, [this, rowCells](int first, int end) {
      std::fill(cells.begin() + first * rowCells, cells.begin() + end * rowCells, Cell{});
    });
  }
  bool contains(int32_t x, int32_t y) const { return x >= 0 && x < width && y >= 0 && y < height; }
  Cell& at(int32_t x, int32_t y) { return cells[static_cast<size_t>(y) * width + x]; }
  const Cell& at(int32_t x, int32_t y) const { return cells[static_cast<size_t>(y) * width + x]; }
  Cell* row(int32_t y) { return cells.data() + static_cast<size_t>(y) * width; }
  const Cell* row(int32_t y) const { return cells.data() + static_cast<size_t>(y) * width; }
};

struct Point {
  int32_t x, y;
  bool operator==(const Point&) const = default;
};

enum FloorColour : uint8_t { Water, GroutDark, GroutMiddle, GroutLight, WaveLine };
inline constexpr std::array<uint32_t, 5> FloorColours = {0x4080B0, 0x4888B8, 0x5090C0, 0x5898C8,
                                                         0xB0FFFF};  // 0x00RRGGBB

// The points of a straight line: n = max(|dx|, |dy|) steps from `from` in 16.16 fixed point,
// steps first .. n - 1 (the end point is never reached), each passed to visit(x, y).
template <typename Visit>
void stepLine(Point from, Point to, int32_t first, const Visit& visit) {
  const int32_t dx = to.x - from.x, dy = to.y - from.y;
  const int32_t n = std::max(std::abs(dx), std::abs(dy));
  if (n == 0) return;
  // 64-bit so that no picture size can overflow the fixed-point positions.
  const int64_t stepX = (int64_t{dx} << 16) / n, stepY = (int64_t{dy} << 16) / n;
  int64_t x = (int64_t{from.x} << 16) + first * stepX, y = (int64_t{from.y} << 16) + first * stepY;
  for (int32_t k = first; k < n; ++k, x += stepX, y += stepY)
    visit(static_cast<int32_t>(x >> 16), static_cast<int32_t>(y >> 16));
}

// The floor's line routine: every point from the first, the end left out, points outside the
// grid skipped.
void drawLine(Grid<uint8_t>& grid, Point from, Point to, uint8_t colour);

// Points of the mid waveform across a W x H picture: one per column that a sample falls in.
std::vector<Point> tracePoints(const FrameData& frame, int32_t width, int32_t height);

// The floor of one frame. Tiles and grout depend only on the size, and each row of them is one
// of a few patterns; the waveform line is a bit per cell on top. A cell is looked up in a few
// kilobytes of patterns and a bit array, so that the refraction's scattered reads stay in cache.
class Floor {
 public:
  // Lays out tiles and grout for a new size; the waveform is cleared.
  void resize(int32_t width, int32_t height);
  // Replaces the waveform line with this frame's.
  void drawWaveform(const FrameData& frame);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  uint8_t at(int32_t x, int32_t y) const {
    const size_t cell = static_cast<size_t>(y) * width_ + x;
    if (waveform_[cell >> 6] >> (cell & 63) & 1) return WaveLine;
    return patterns_[rowPattern_[y] + x];
  }

 private:
  int32_t width_ = 0, height_ = 0;
  std::vector<uint8_t> patterns_;     // rows of width_ colours
  std::vector<uint32_t> rowPattern_;  // per row: where its pattern starts in patterns_ (< 16 rows)
  std::vector<uint64_t> waveform_;  // bit y x W + x: the waveform line
};

}  // namespace dunmarra
