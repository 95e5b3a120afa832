#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "state.h"
#include "plugin_harness.h"

namespace {

using testing_support::Picture;
using testing_support::silentFrame;
using Points = std::set<std::pair<int, int>>;

constexpr uint32_t Left = 0xFFC0C0, Right = 0xC0C0FF;

Points pointsOf(const Picture& picture, uint32_t colour) {
  Points points;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.at(x, y) == colour) points.insert({x, y});
  return points;
}

TEST(BrellowTraces, LineRoutineStepsTheLongerAxisAndTruncatesTowardZero) {
  struct Case {
    int x0, y0, x1, y1;
    Points expected;
  };
  const Case cases[] = {
      {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      // Backwards the truncation falls the other way.
      {4, 2, 0, 0, {{4, 2}, {3, 2}, {2, 1}, {1, 1}, {0, 0}}},
      {1, 1, 2, 4, {{1, 1}, {1, 2}, {1, 3}, {2, 4}}},
      {2, 2, 2, 2, {{2, 2}}},
      {3, 0, 1, 2, {{3, 0}, {2, 1}, {1, 2}}},  // equal steps go by y
      // Off the picture: only the points inside are set.
      {-2, 1, 6, 1, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x0 << "," << c.y0 << ")-(" << c.x1 << "," << c.y1 << ")");
    Picture picture(5, 5, 6);
    brellow::drawLine(picture.pixels(), 5, 5, 6, c.x0, c.y0, c.x1, c.y1, Left);
    EXPECT_EQ(pointsOf(picture, Left), c.expected);
    EXPECT_TRUE(picture.outsideUntouched());
  }
}

TEST(BrellowTraces, SilenceDrawsStraightLinesAtTwoAndThreeFifths) {
  struct Case {
    int width, height;
  };
  for (const Case c : {Case{640, 480}, Case{7, 5}, Case{3, 2}, Case{1, 1}, Case{2, 3}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    Picture picture(c.width, c.height, c.width + 2);
    const FrameData frame = silentFrame(0);
    brellow::drawTraces(picture.pixels(), c.width, c.height, picture.pitch(), frame);
    const int leftRow = 2 * c.height / 5, rightRow = 3 * c.height / 5;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        // The right trace is drawn after the left one.
        const uint32_t expected = y == rightRow ? Right : y == leftRow ? Left : 0u;
        ASSERT_EQ(picture.at(x, y), expected) << x << "," << y;
      }
    EXPECT_TRUE(picture.outsideUntouched());
  }
}

TEST(BrellowTraces, ColumnsSampleTheWaveformAcrossItsWholeLength) {
  // Left sample 128 is 98: y = 40 + 50 x 98 / 196 = 65 in a picture 100 high.
  FrameData frame = silentFrame(0);
  frame.waveform[0][128] = 98;
  struct Case {
    int width;
    std::set<int> columnsAt65;
  };
  const Case cases[] = {
      {4, {1}},           // samples 0, 128, 256, 384
      {3, {}},            // samples 0, 170, 341: 128 is skipped
      {1024, {256, 257}}, // every sample twice
      {512, {128}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.width);
    Picture picture(c.width, 100);
    brellow::drawTraces(picture.pixels(), c.width, 100, c.width, frame);
    std::set<int> columns;
    for (int x = 0; x < c.width; ++x)
      if (picture.at(x, 65) == Left) columns.insert(x);
    EXPECT_EQ(columns, c.columnsAt65);
  }

  // The jump up and back down at width 4 is drawn as two steep lines.
  Picture picture(4, 100);
  brellow::drawTraces(picture.pixels(), 4, 100, 4, frame);
  Points expected{{2, 40}, {3, 40}};
  for (int y = 40; y < 65; ++y) expected.insert({0, y});  // (0,40)-(1,65) steps y, x = (y - 40) / 25
  for (int y = 41; y <= 65; ++y) expected.insert({1, y}); // (1,65)-(2,40)
  expected.erase({0, 60});  // the flat right trace at 3H/5 is drawn over the left one
  expected.erase({1, 60});
  EXPECT_EQ(pointsOf(picture, Left), expected);
}

}  // namespace
