#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <utility>
#include <vector>

#include "captions.h"
#include "plugin_harness.h"
#include "state.h"
#include "stroke_font.h"

namespace {

using testing_support::Picture;
using Points = std::set<std::pair<int, int>>;

constexpr uint32_t White = 0xFFFFFF;

Points whitePoints(const Picture& picture) {
  Points points;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.at(x, y) == White) points.insert({x, y});
  return points;
}

std::vector<std::vector<int>> segmentsOf(char c) {
  std::vector<std::vector<int>> out;
  for (const pemmora::Segment& s : pemmora::glyph(static_cast<unsigned char>(c))) out.push_back({s.x1, s.y1, s.x2, s.y2});
  return out;
}

TEST(PemmoraCaptions, GlyphsOfTheFont) {
  using Segments = std::vector<std::vector<int>>;
  EXPECT_EQ(segmentsOf('A'), (Segments{{0, 4, 2, 0}, {2, 0, 4, 4}, {1, 2, 3, 2}}));
  EXPECT_EQ(segmentsOf('H'), (Segments{{0, 0, 0, 4}, {4, 0, 4, 4}, {0, 2, 4, 2}}));
  EXPECT_EQ(segmentsOf('.'), (Segments{{2, 3, 2, 4}}));
  EXPECT_EQ(segmentsOf('1'), (Segments{{1, 1, 2, 0}, {2, 0, 2, 4}}));
  EXPECT_TRUE(segmentsOf(' ').empty());
  const Segments fallback{{0, 0, 4, 0}, {0, 4, 4, 4}, {0, 2, 2, 1}, {0, 2, 2, 3}, {2, 3, 4, 2}, {2, 1, 4, 2}};
  for (char c : {'\n', '\0', static_cast<char>(200), static_cast<char>(255)}) EXPECT_EQ(segmentsOf(c), fallback) << int(c);
  // Every character of both captions has a glyph of its own.
  for (const char* text : {pemmora::WebAddressCaption, pemmora::NameCaption})
    for (const char* c = text; *c; ++c)
      if (*c != ' ') {
        EXPECT_NE(segmentsOf(*c), fallback) << *c;
      }
  EXPECT_EQ(std::string(pemmora::WebAddressCaption).size(), 11u);
  EXPECT_EQ(std::string(pemmora::WebAddressCaption).substr(9), "  ");
}

TEST(PemmoraCaptions, LinesAreClippedAndDrawnWithBothEnds) {
  struct Case {
    int x0, y0, x1, y1;
    Points expected;
  };
  const Case cases[] = {
      {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},  // error starts at half of 4
      {4, 2, 0, 0, {{4, 2}, {3, 2}, {2, 1}, {1, 1}, {0, 0}}},
      {1, 0, 2, 4, {{1, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},  // steps along y
      {3, 3, 3, 3, {{3, 3}}},
      {-2, 1, 6, 1, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},  // horizontal, cut at both edges
      {2, 9, 2, 3, {{2, 3}, {2, 4}}},
      {-1, -1, 5, 5, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},  // both ends moved along the line
      {-3, 2, 2, -3, {}},   // passes the corner outside
      {-5, -5, -1, 10, {}},  // wholly left of the picture
      {INT_MIN / 2, 2, INT_MAX / 2, 2, {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x0 << "," << c.y0 << ")-(" << c.x1 << "," << c.y1 << ")");
    Picture picture(5, 5, 7);
    pemmora::drawLine(picture.pixels(), 5, 5, 7, c.x0, c.y0, c.x1, c.y1, White);
    EXPECT_EQ(whitePoints(picture), c.expected);
    EXPECT_TRUE(picture.outsideUntouched());
  }
}

TEST(PemmoraCaptions, CaptionsReadAlongTheMarginsTowardTheirEdges) {
  // 640 x 480, margin 128: the corner height U = 96 keeps both captions between rows 104 and 376.
  Picture picture(640, 480, 650);
  pemmora::drawCaptions(picture.pixels(), 640, 480, 650, 128);
  int leftTop = 480, leftBottom = -1, rightTop = 480, rightBottom = -1;
  for (const auto& [x, y] : whitePoints(picture)) {
    if (x < 320) {
      ASSERT_GE(x, 7);
      ASSERT_LE(x, 120);
      leftTop = std::min(leftTop, y);
      leftBottom = std::max(leftBottom, y);
    } else {
      ASSERT_GE(x, 520);
      ASSERT_LE(x, 632);
      rightTop = std::min(rightTop, y);
      rightBottom = std::max(rightBottom, y);
    }
  }
  // The left text reads upward from row 376; its two trailing spaces leave the top free.
  EXPECT_EQ(leftBottom, 376);
  EXPECT_GT(leftTop, 140);
  // The right text, without spaces at its end, fills the margin from row 104 downward.
  EXPECT_EQ(rightTop, 104);
  EXPECT_GT(rightBottom, 360);
  // The full stop of the left text (character 1, u = 1.3 / 14 + 0.5 / 14) is a stroke on row
  // 376 - 272 u = 341 from the glyph's three-quarter line (x = 7 + 113 x 0.75) to its foot (120).
  for (int x = 7; x <= 120; ++x) EXPECT_EQ(picture.at(x, 341) == White, x >= 91) << x;
  EXPECT_TRUE(picture.outsideUntouched());

  // Tiny pictures: everything is clipped away or drawn inside.
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{20, 3}, std::pair{16, 40}}) {
    Picture tiny(w, h, w + 3);
    pemmora::drawCaptions(tiny.pixels(), w, h, w + 3, pemmora::marginWidth(w, 0.0));
    EXPECT_TRUE(tiny.outsideUntouched()) << w << "x" << h;
  }
}

}  // namespace
