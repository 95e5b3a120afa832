// Painting the floor. The grout lines are drawn once per size into one column (the vertical
// lines' segments from top to bottom) and one row (the horizontal lines' segments from left to
// right); every row of the floor is then one of at most 16 patterns built from those.
#include "floor.h"

#include <algorithm>
#include <map>

namespace dunmarra {
namespace {

constexpr int32_t TileSize = 15;

// Which segment of a grout line covers a cell; the colour follows from where the line lies.
enum Segment : uint8_t { Uncovered, DarkEnd, Edge, Inner, LightEnd };

// First grout line at or before 0 such that the lines fall on half modulo 15.
int32_t firstLine(int32_t half) { return half - TileSize * ((half + TileSize - 1) / TileSize); }

// Grout colours by where a line lies (`at` is x for a vertical line, `size` the width).
uint8_t edgeColour(int32_t at, int32_t size) { return at >= 4 && at <= size - 4 ? GroutMiddle : GroutDark; }
uint8_t innerColour(int32_t at, int32_t size) {
  return at >= 8 && at <= size - 8 ? uint8_t{GroutLight} : edgeColour(at, size);
}

uint8_t segmentColour(uint8_t segment, int32_t at, int32_t size) {
  switch (segment) {
    case DarkEnd: return GroutDark;
    case Edge: return edgeColour(at, size);
    case Inner: return innerColour(at, size);
    case LightEnd: return GroutLight;
    default: return Water;
  }
}

bool onLine(int32_t at, int32_t size) {
  const int32_t first = firstLine(size / 2);
  return at >= first && (at - first) % TileSize == 0;
}

}  // namespace

void drawLine(Grid<uint8_t>& grid, Point from, Point to, uint8_t colour) {
  stepLine(from, to, 0, [&grid, colour](int32_t x, int32_t y) {
    if (grid.contains(x, y)) grid.at(x, y) = colour;
  });
}

std::vector<Point> tracePoints(const FrameData& frame, int32_t width, int32_t height) {
  std::vector<Point> points;
  int32_t previousX = -1;
  const int32_t half = height / 2;
  for (int32_t i = 0; i < WaveformSamples; ++i) {
    const int32_t x = width * i / WaveformSamples;
    if (x == previousX) continue;
    const int32_t mid = (frame.waveform[0][i] + frame.waveform[1][i]) >> 1;  // -128..127
    points.push_back({x, half + half * mid / 128});
    previousX = x;
  }
  return points;
}

void Floor::resize(int32_t width, int32_t height) {
  width_ = width;
  height_ = height;
  const int32_t W = width, H = height;
  // Every vertical line is drawn in five segments from top to bottom, the horizontal ones in five
  // from left to right: here once each, as segment kinds.
  Grid<uint8_t> column, row;
  column.reset(1, H);
  drawLine(column, {0, 0}, {0, 4}, DarkEnd);
  drawLine(column, {0, 4}, {0, 8}, Edge);
  drawLine(column, {0, 8}, {0, H - 8}, Inner);
  drawLine(column, {0, H - 8}, {0, H - 4}, Edge);
  drawLine(column, {0, H - 4}, {0, H}, DarkEnd);
  row.reset(W, 1);
  drawLine(row, {0, 0}, {4, 0}, DarkEnd);
  drawLine(row, {4, 0}, {8, 0}, Edge);
  drawLine(row, {8, 0}, {W - 8, 0}, Inner);
  drawLine(row, {W - 8, 0}, {W - 4, 0}, Edge);
  drawLine(row, {W - 4, 0}, {W, 0}, LightEnd);  // the right end is light, unlike the others

  // A row of the floor is fixed by the vertical lines' segment there and, on a horizontal line,
  // by that line's two grout colours; horizontal lines are drawn last, over the vertical ones.
  std::map<int, uint32_t> patternOfKey;
  patterns_.clear();
  rowPattern_.assign(static_cast<size_t>(H), 0);
  for (int32_t y = 0; y < H; ++y) {
    const uint8_t vertical = column.at(0, y);
    const bool horizontal = onLine(y, H);
    const int key = vertical * 8 + (horizontal ? 1 + edgeColour(y, H) * 2 + (innerColour(y, H) == GroutLight) : 0);
    auto [found, added] = patternOfKey.try_emplace(key, static_cast<uint32_t>(patterns_.size()));
    rowPattern_[y] = found->second;
    if (!added) continue;
    for (int32_t x = 0; x < W; ++x) {
      uint8_t colour = onLine(x, W) ? segmentColour(vertical, x, W) : uint8_t{Water};
      if (horizontal && row.at(x, 0) != Uncovered) colour = segmentColour(row.at(x, 0), y, H);
      patterns_.push_back(colour);
    }
  }
  waveform_.assign((static_cast<size_t>(W) * H + 63) / 64, 0);
}

void Floor::drawWaveform(const FrameData& frame) {
  std::fill(waveform_.begin(), waveform_.end(), 0);
  const auto mark = [this](int32_t x, int32_t y) {
    if (x < 0 || x >= width_ || y < 0 || y >= height_) return;
    const size_t cell = static_cast<size_t>(y) * width_ + x;
    waveform_[cell >> 6] |= uint64_t{1} << (cell & 63);
  };
  const std::vector<Point> points = tracePoints(frame, width_, height_);
  for (size_t i = 1; i < points.size(); ++i) {
    const Point p = points[i - 1], q = points[i];
    for (const Point offset : {Point{0, 0}, Point{1, 0}, Point{-1, 0}, Point{0, -1}, Point{0, 1}})
      stepLine({p.x + offset.x, p.y + offset.y}, {q.x + offset.x, q.y + offset.y}, 0, mark);
  }
}

}  // namespace dunmarra
