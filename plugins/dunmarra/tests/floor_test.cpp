#include <gtest/gtest.h>

#include <cmath>

#include "plugin_harness.h"
#include "state.h"

namespace dunmarra {
namespace {

Grid<uint8_t> grid(int32_t width, int32_t height, uint8_t fill = 0) {
  Grid<uint8_t> g;
  g.reset(width, height);
  std::fill(g.cells.begin(), g.cells.end(), fill);
  return g;
}

std::vector<Point> drawn(Grid<uint8_t>& g) {
  std::vector<Point> points;
  for (int32_t y = 0; y < g.height; ++y)
    for (int32_t x = 0; x < g.width; ++x)
      if (g.at(x, y) != 0) points.push_back({x, y});
  return points;
}

TEST(DunmarraFloor, LinesStepInFixedPointAndLeaveOutTheirEnd) {
  struct Case {
    const char* what;
    Point from, to;
    std::vector<Point> points;  // in a 6 x 4 grid, sorted by row then column
  };
  const Case cases[] = {
      {"one point: nothing", {2, 2}, {2, 2}, {}},
      {"leftward", {5, 1}, {2, 1}, {{3, 1}, {4, 1}, {5, 1}}},
      {"shallow: the fraction is dropped", {0, 0}, {3, 1}, {{0, 0}, {1, 0}, {2, 0}}},
      {"shallow upward: positions round down", {0, 2}, {3, 1}, {{1, 1}, {2, 1}, {0, 2}}},
      {"steep", {1, 0}, {2, 3}, {{1, 0}, {1, 1}, {1, 2}}},
      {"clipped at both ends", {-3, 3}, {9, 3}, {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}}},
      {"entirely outside", {-5, -1}, {9, -1}, {}},
  };
  for (const Case& c : cases) {
    Grid<uint8_t> g = grid(6, 4);
    drawLine(g, c.from, c.to, 7);
    EXPECT_EQ(drawn(g), c.points) << c.what;
  }
}

TEST(DunmarraFloor, TracePointsOnePerColumnFromTheMidSamples) {
  FrameData frame = testing_support::silentFrame();
  frame.waveform[0][0] = 127, frame.waveform[1][0] = 127;    // 127 -> bottom area
  frame.waveform[0][1] = -128, frame.waveform[1][1] = -128;  // -128 -> row 0
  frame.waveform[0][2] = -128, frame.waveform[1][2] = 127;   // -1 >> 1 = -1
  frame.waveform[0][3] = 1, frame.waveform[1][3] = 0;        // 1 >> 1 = 0
  const std::vector<Point> wide = tracePoints(frame, 640, 480);
  ASSERT_EQ(wide.size(), 512u);
  EXPECT_EQ(wide[0], (Point{0, 478}));  // 240 + 240 x 127 / 128
  EXPECT_EQ(wide[1], (Point{1, 0}));
  EXPECT_EQ(wide[2], (Point{2, 239}));  // 240 - 1.875, toward zero
  EXPECT_EQ(wide[3], (Point{3, 240}));
  EXPECT_EQ(wide[511], (Point{638, 240}));

  const std::vector<Point> narrow = tracePoints(frame, 100, 101);
  ASSERT_EQ(narrow.size(), 100u);  // samples sharing a column give one point, the first
  EXPECT_EQ(narrow[0], (Point{0, 99}));
  EXPECT_EQ(narrow[1], (Point{1, 50}));  // sample 6: column 100 x 6 / 512 = 1
  EXPECT_TRUE(tracePoints(frame, 0, 5).size() == 1u);
}

// 640 x 480: vertical grout at x = 5, 20, 35 ... 635 (320 mod 15), horizontal at y = 0, 15 ...
// 465 (240 mod 15); silence draws the waveform along rows 239 to 241.
TEST(DunmarraFloor, GroutLinesWaveformAndEdgeColours) {
  Floor floor;
  floor.resize(640, 480);
  floor.drawWaveform(testing_support::silentFrame());
  struct Case {
    int x, y;
    FloorColour colour;
  };
  const Case cases[] = {
      {4, 100, Water},       {5, 100, GroutMiddle},  {6, 100, Water},       {20, 100, GroutLight},
      {620, 100, GroutLight}, {635, 100, GroutMiddle}, {639, 100, Water},
      // A vertical line from top to bottom: dark, middle, light, middle, dark.
      {20, 1, GroutDark},    {20, 3, GroutDark},     {20, 4, GroutMiddle},  {20, 7, GroutMiddle},
      {20, 8, GroutLight},   {20, 471, GroutLight},  {20, 472, GroutMiddle}, {20, 475, GroutMiddle},
      {20, 476, GroutDark},  {20, 479, GroutDark},
      // A horizontal line from left to right; the right end is light.
      {0, 15, GroutDark},    {3, 15, GroutDark},     {4, 15, GroutMiddle},  {7, 15, GroutMiddle},
      {8, 15, GroutLight},   {631, 15, GroutLight},  {632, 15, GroutMiddle}, {635, 15, GroutMiddle},
      {636, 15, GroutLight}, {639, 15, GroutLight},
      // The top line, y = 0, is within 4 of the edge: dark but for the light right end.
      {100, 0, GroutDark},   {639, 0, GroutLight},
      // The waveform: five lines from x - 1 to x + 1 over rows 239..241, the last point 638 left out
      // of the middle line and reached only by the one moved right.
      {0, 239, WaveLine},    {637, 239, WaveLine},   {638, 239, Water},     {0, 240, WaveLine},
      {638, 240, WaveLine},  {639, 240, GroutLight}, {1, 241, WaveLine},    {100, 242, Water},
  };
  for (const Case& c : cases) EXPECT_EQ(floor.at(c.x, c.y), c.colour) << "at " << c.x << "," << c.y;
}

// The floor painted as the plain recipe says: fill, every vertical line in five segments, every
// horizontal line in five, then the waveform five times.
Grid<uint8_t> paintedPlainly(int32_t W, int32_t H, const FrameData& frame) {
  Grid<uint8_t> g = grid(W, H, Water);
  const auto c1 = [](int32_t at, int32_t size) -> uint8_t { return at >= 4 && at <= size - 4 ? GroutMiddle : GroutDark; };
  const auto c2 = [&c1](int32_t at, int32_t size) -> uint8_t { return at >= 8 && at <= size - 8 ? uint8_t{GroutLight} : c1(at, size); };
  const auto first = [](int32_t half) { return half - 15 * static_cast<int32_t>(std::ceil(half / 15.0)); };
  for (int32_t x = first(W / 2); x < W; x += 15) {
    drawLine(g, {x, 0}, {x, 4}, GroutDark);
    drawLine(g, {x, 4}, {x, 8}, c1(x, W));
    drawLine(g, {x, 8}, {x, H - 8}, c2(x, W));
    drawLine(g, {x, H - 8}, {x, H - 4}, c1(x, W));
    drawLine(g, {x, H - 4}, {x, H}, GroutDark);
  }
  for (int32_t y = first(H / 2); y < H; y += 15) {
    drawLine(g, {0, y}, {4, y}, GroutDark);
    drawLine(g, {4, y}, {8, y}, c1(y, H));
    drawLine(g, {8, y}, {W - 8, y}, c2(y, H));
    drawLine(g, {W - 8, y}, {W - 4, y}, c1(y, H));
    drawLine(g, {W - 4, y}, {W, y}, GroutLight);
  }
  const std::vector<Point> points = tracePoints(frame, W, H);
  for (size_t i = 1; i < points.size(); ++i) {
    const Point p = points[i - 1], q = points[i];
    drawLine(g, p, q, WaveLine);
    drawLine(g, {p.x + 1, p.y}, {q.x + 1, q.y}, WaveLine);
    drawLine(g, {p.x - 1, p.y}, {q.x - 1, q.y}, WaveLine);
    drawLine(g, {p.x, p.y - 1}, {q.x, q.y - 1}, WaveLine);
    drawLine(g, {p.x, p.y + 1}, {q.x, q.y + 1}, WaveLine);
  }
  return g;
}

// The floor is kept as row patterns and a waveform bit array; it must read back as the plain
// recipe paints it at every size, the tiny ones whose segments run backwards included.
TEST(DunmarraFloor, ReadsBackAsPaintedPlainly) {
  const FrameData frames[] = {testing_support::silentFrame(), testing_support::sineFrame(0, 3, 127, 0),
                              testing_support::sineFrame(0, 40, 90, 0)};
  const std::pair<int32_t, int32_t> sizes[] = {{1, 1},  {2, 1},   {1, 9},   {3, 2},    {7, 3},    {9, 13},
                                               {15, 16}, {16, 17}, {17, 9},  {31, 30},  {64, 48},  {511, 7},
                                               {513, 97}, {640, 480}, {1001, 333}};
  Floor floor;
  for (const auto& [W, H] : sizes) {
    floor.resize(W, H);
    for (const FrameData& frame : frames) {
      floor.drawWaveform(frame);
      const Grid<uint8_t> plain = paintedPlainly(W, H, frame);
      for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
          ASSERT_EQ(floor.at(x, y), plain.at(x, y)) << W << "x" << H << " at " << x << "," << y;
    }
  }
}


// A grid reset to a new size, or to its own, holds only cleared cells however full it was, in
// every band the clearing is spread over.
TEST(DunmarraGrid, ResetClearsEveryCell) {
  Grid<int32_t> heights;
  Grid<uint8_t> bytes;
  for (const auto& [w, h] : {std::pair{700, 300}, std::pair{700, 300}, std::pair{650, 310}, std::pair{1, 1},
                             std::pair{0, 5}, std::pair{1283, 257}}) {
    heights.reset(w, h);
    bytes.reset(w, h);
    ASSERT_EQ(heights.cells.size(), static_cast<size_t>(w) * h);
    EXPECT_TRUE(std::all_of(heights.cells.begin(), heights.cells.end(), [](int32_t v) { return v == 0; })) << w << "x" << h;
    EXPECT_TRUE(std::all_of(bytes.cells.begin(), bytes.cells.end(), [](uint8_t v) { return v == 0; })) << w << "x" << h;
    std::fill(heights.cells.begin(), heights.cells.end(), -7);
    std::fill(bytes.cells.begin(), bytes.cells.end(), uint8_t{9});
  }
}

}  // namespace
}  // namespace dunmarra
