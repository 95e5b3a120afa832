#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "plugin_harness.h"
#include "state.h"

namespace zandor {
namespace {

using testing_support::Picture;

PixelView frameOf(Picture& picture) { return {picture.pixels(), picture.width(), picture.height(), picture.pitch()}; }

// A 21 x 11 frame: scene (x, y) is column trunc(x) + 10, row 5 - trunc(y). Each segment's pixels
// worked out by hand from its rule (vertical, horizontal, steep, shallow).
TEST(ZandorSegment, PixelsOfEachKindOfSegment) {
  struct Case {
    const char* what;
    double x1, y1, x2, y2;
    std::set<std::pair<int, int>> pixels;  // (column, row)
  };
  const Case cases[] = {
      {"vertical", 2, 2.5, 2, -1.5, {{12, 6}, {12, 5}, {12, 4}, {12, 3}}},   // y = -1 .. 2
      {"horizontal", 3, 1, -2.2, 1, {{8, 4}, {9, 4}, {10, 4}, {11, 4}, {12, 4}, {13, 4}}},
      {"steep", 0, 0, 1, 3, {{10, 5}, {10, 4}, {10, 3}, {11, 2}}},           // x = y / 3
      {"shallow", 0, 0, 4, -2, {{10, 5}, {11, 5}, {12, 6}, {13, 6}, {14, 7}}},  // y = -x / 2
      {"one point", 1, 1, 1, 1, {{11, 4}}},
      {"clipped to the frame's width", -1000, 0, 1000, 1, {}},  // filled below: row 5, every column
      {"far outside, long", 50, -1e6, 50, 1e6, {}},
  };
  for (const Case& c : cases) {
    std::set<std::pair<int, int>> expected = c.pixels;
    if (std::string(c.what).rfind("clipped", 0) == 0)
      for (int x = 0; x < 21; ++x) expected.insert({x, 5});
    Picture picture(21, 11, 24);
    drawSegment(frameOf(picture), c.x1, c.y1, c.x2, c.y2, 0xFF00FF00u);
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 21; ++x)
        EXPECT_EQ(picture.at(x, y), expected.count({x, y}) ? 0xFF00FF00u : 0u) << c.what << " at " << x << "," << y;
    EXPECT_TRUE(picture.outsideUntouched()) << c.what;
  }
}

// Silence: the start scene's curve is an ellipse of radii sqrt(20) x 20 and sqrt(4) x 20, in four
// copies turned by 135 degrees each; a loud waveform widens it by q / d = 127 / 20.
TEST(ZandorOrbitCurve, FourTurnedEllipsesWobbledByTheLeftWaveform) {
  SceneParameters scene;
  bounce(scene);  // d into range: 20
  const uint32_t colour = 0xFF408840u;
  const auto lineAt = [&](Picture& p, double x, double y) {  // a line pixel within one of the point
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (p.at(200 + static_cast<int>(x) + dx, 150 - static_cast<int>(y) + dy) == colour) return true;
    return false;
  };
  Picture quiet(400, 300, 401), loud(400, 300, 401);
  FrameData silence = testing_support::silentFrame();
  FrameData wide = testing_support::silentFrame();
  for (int i = 0; i < WaveformSamples; ++i) wide.waveform[0][i] = 127;
  drawOrbitCurve(frameOf(quiet), scene, silence);
  drawOrbitCurve(frameOf(loud), scene, wide);
  const double quietRadius = std::sqrt(20.0) * 20, loudRadius = std::sqrt(20.0) * (20 + 127 / 20.0);
  for (int i = 0; i < 4; ++i) {
    const double beta = 2.3561944875 * i;
    EXPECT_TRUE(lineAt(quiet, quietRadius * std::cos(beta), quietRadius * std::sin(beta))) << "copy " << i;
    EXPECT_FALSE(lineAt(quiet, loudRadius * std::cos(beta), loudRadius * std::sin(beta))) << "copy " << i;
    EXPECT_TRUE(lineAt(loud, loudRadius * std::cos(beta), loudRadius * std::sin(beta))) << "copy " << i;
  }
  // Every line pixel of the quiet curve lies on one of the four ellipses.
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      if (quiet.at(x, y) != colour) {
        ASSERT_EQ(quiet.at(x, y), 0u);
        continue;
      }
      const double sx = x - 200 + 0.5, sy = 150 - y + 0.5;
      double nearest = 1e9;
      for (int i = 0; i < 4; ++i) {
        const double beta = 2.3561944875 * i;
        const double u = sx * std::cos(beta) + sy * std::sin(beta), v = -sx * std::sin(beta) + sy * std::cos(beta);
        nearest = std::min(nearest, std::fabs(std::hypot(u / quietRadius, v / 40.0) - 1));
      }
      ASSERT_LT(nearest, 0.05) << x << "," << y;
    }
  EXPECT_TRUE(quiet.outsideUntouched());
}

}  // namespace
}  // namespace zandor
