/*
 * Draws points, lines and discs into small in-memory canvases and compares the result with
 * pictures written as text. TestCanvas owns the pixels and lends them to the drawing functions
 * through its Canvas; rows() then shows which pixels were touched, while at() gives exact values
 * where brightness matters. The cases fix the rules that callers build on: how a plot mode blends,
 * that the outermost pixels stay untouched, that a line omits its end point, and that huge
 * coordinates stay cheap.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>
#include <vector>

#include "layers/plot.h"

namespace tavrix {
namespace {

// A W x H canvas and the pixels a drawing set, as text rows ('.' for 0, '#' for anything else).
struct TestCanvas {
  // pixels must stay declared before canvas: members are built in that order, and canvas takes the
  // address of the finished buffer. The cast widens the product before it is used as a size.
  TestCanvas(int width, int height) : pixels(static_cast<size_t>(width) * height, 0), canvas{pixels.data(), width, height} {}
  std::vector<std::string> rows() const {
    std::vector<std::string> result;
    for (int y = 0; y < canvas.height; ++y) {
      std::string row;
      for (int x = 0; x < canvas.width; ++x) row += pixels[y * canvas.width + x] ? '#' : '.';
      result.push_back(row);
    }
    return result;
  }
  uint8_t at(int x, int y) const { return pixels[y * canvas.width + x]; }
  std::vector<uint8_t> pixels;
  Canvas canvas;
};

TEST(TavrixPlot, PlotModes) {
  EXPECT_EQ(PlotModeOf(0), PlotMode::Set);
  EXPECT_EQ(PlotModeOf(0.49), PlotMode::Set);
  // The mode number goes to the nearest whole number with halves going up: 0.49 gives 0, 0.5 gives
  // 1 and 1.5 gives 2.
  EXPECT_EQ(PlotModeOf(0.5), PlotMode::Add);
  EXPECT_EQ(PlotModeOf(1.5), PlotMode::Max);
  // 0.0 / 0.0 is NaN, which compares false with every number and has no defined conversion to an
  // integer, so it needs an answer of its own.
  EXPECT_EQ(PlotModeOf(0.0 / 0.0), PlotMode::Set);
  TestCanvas c(5, 5);
  c.pixels[2 * 5 + 2] = 200;
  // 200 + 100 = 300 does not fit in a byte; plain byte arithmetic would wrap to 44 and turn a
  // bright pixel dark.
  PlotPoint(c.canvas, 2, 2, 100, PlotMode::Add);
  EXPECT_EQ(c.at(2, 2), 255) << "a sum above 255 is 255";
  PlotPoint(c.canvas, 2, 2, 100, PlotMode::Max);
  EXPECT_EQ(c.at(2, 2), 255) << "max keeps the brighter";
  PlotPoint(c.canvas, 2, 2, 100, PlotMode::Set);
  EXPECT_EQ(c.at(2, 2), 100);
  PlotPoint(c.canvas, 2, 2, 150, PlotMode::Max);
  EXPECT_EQ(c.at(2, 2), 150);
}

TEST(TavrixPlot, PointsAndLinesStayOffTheOutermostPixels) {
  TestCanvas c(6, 5);
  // On a 6 x 5 canvas the usable columns are 1 to 4 and the usable rows 1 to 3, so just (4, 3) and
  // (1, 1) are drawn. The first pair names the type that the other braces convert to.
  for (const auto& [x, y] : {std::pair{0, 2}, {5, 2}, {2, 0}, {2, 4}, {4, 3}, {1, 1}, {-7, 2}, {INT32_MIN, 1}}) {
    PlotPoint(c.canvas, x, y, 255, PlotMode::Set);
  }
  EXPECT_EQ(c.rows(), (std::vector<std::string>{"......", ".#....", "......", "....#.", "......"}));

  TestCanvas line(6, 5);
  DrawLine(line.canvas, -3, 2, 9, 2, 255, PlotMode::Set);  // across the whole picture
  EXPECT_EQ(line.rows(), (std::vector<std::string>{"......", "......", ".####.", "......", "......"}));
}

TEST(TavrixPlot, LinesLeaveOutTheirEndPoint) {
  TestCanvas c(8, 8);
  // Over four columns the line falls two rows. At column 2 the exact row is 1.5 and at column 4 it
  // is 2.5; both stay on the upper row. Pixel (5, 3) comes from the second line, which starts
  // there.
  DrawLine(c.canvas, 1, 1, 5, 3, 255, PlotMode::Set);
  DrawLine(c.canvas, 5, 3, 5, 6, 255, PlotMode::Set);
  DrawLine(c.canvas, 2, 6, 2, 6, 255, PlotMode::Set);  // no length: nothing
  EXPECT_EQ(c.rows(), (std::vector<std::string>{"........",
                                                ".##.....",
                                                "...##...",
                                                ".....#..",
                                                ".....#..",
                                                ".....#..",
                                                "........",
                                                "........"}));
  // Joined segments add their shared point once.
  TestCanvas added(8, 4);
  // This segment stops at column 3 and the next starts at column 4. If both drew the joint, Add
  // would leave 200 there, a bright knot in a polyline.
  DrawLine(added.canvas, 1, 1, 4, 1, 100, PlotMode::Add);
  DrawLine(added.canvas, 4, 1, 6, 1, 100, PlotMode::Add);
  EXPECT_EQ(added.at(4, 1), 100);
}

TEST(TavrixPlot, FarAwayCoordinatesCostNothing) {
  TestCanvas c(64, 48);
  const auto start = std::chrono::steady_clock::now();
  // The span is 4294967295 pixels on each axis, more than a 32-bit signed difference can hold and
  // far too many to visit one by one within the limit below.
  DrawLine(c.canvas, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 255, PlotMode::Set);
  DrawLine(c.canvas, -2000000000, 10, 2000000000, 12, 255, PlotMode::Set);
  DrawDisc(c.canvas, 30, 20, 0, 0, 2000000000, 2000000000, 255, 0, PlotMode::Set);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  // The long horizontal line crosses the picture near rows 10 to 12; the disc covers it all.
  for (int y = 1; y < 47; ++y)
    for (int x = 1; x < 63; ++x) ASSERT_EQ(c.at(x, y), 255) << x << "," << y;
  // The diagonal passes through (0, 0) and the disc covers it too, yet the border rule keeps it
  // black.
  EXPECT_EQ(c.at(0, 0), 0);
}

TEST(TavrixPlot, DiscSizes) {
  // Sizes are in 1/256 pixel, so 1024 is four pixels and 15 lies just under the 1/16 pixel limit
  // of 16. In the dimmed case the integer steps are 255 * 200 / 256 = 199, then 199 * 200 / 256 =
  // 155.
  const struct {
    int32_t sx, sy, value;
    std::vector<std::string> rows;
    uint8_t centre;
  } cases[] = {
      // Below 1/16 pixel: nothing.
      {15, 1024, 255, {".......", ".......", ".......", ".......", ".......", ".......", "......."}, 0},
      // Below one pixel: the value is dimmed by both sizes, a single pixel.
      {200, 200, 255, {".......", ".......", ".......", "...#...", ".......", ".......", "......."}, 255 * 200 / 256 * 200 / 256},
      // Four pixels: the 5 x 5 square around the centre gives a 3 x 3 block (D = 4).
      {1024, 1024, 255, {".......", ".......", "..###..", "..###..", "..###..", ".......", "......."}, 255},
      // Eight rows by two columns: D = 5.
      {2048, 512, 90, {".......", "...#...", "..###..", "..###..", "..###..", "...#...", "......."}, 90},
  };
  for (const auto& c : cases) {
    TestCanvas canvas(7, 7);
    DrawDisc(canvas.canvas, 3, 3, 0, 0, c.sx, c.sy, c.value, 0, PlotMode::Set);
    EXPECT_EQ(canvas.rows(), c.rows) << c.sx << " x " << c.sy;
    // rows() tells only zero from non-zero, so the dimmed value has to be checked separately.
    EXPECT_EQ(canvas.at(3, 3), c.centre) << c.sx << " x " << c.sy;
  }
  TestCanvas stroke(7, 7);
  // Sizes of 0 would draw nothing as a disc. The stroke runs from (1, 5) towards (5, 1) and, like
  // other lines, leaves out that last point.
  DrawDisc(stroke.canvas, 1, 5, 5, 1, 0, 0, 255, 2, PlotMode::Set);  // style 2: a line, sizes ignored
  EXPECT_EQ(stroke.rows(), (std::vector<std::string>{".......", ".......", "....#..", "...#...", "..#....", ".#.....", "......."}));
}

}  // namespace
}  // namespace tavrix
