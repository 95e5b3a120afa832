#include <gtest/gtest.h>

#include "plugin_harness.h"
#include "state.h"

namespace ferrant {
namespace {

using testing_support::Picture;

// Texel at row r, column c holds r << 8 | c, so a pixel shows which texel it took.
std::vector<uint32_t> coordinateTexture() {
  std::vector<uint32_t> texture(TextureSize * TextureSize);
  for (uint32_t i = 0; i < texture.size(); ++i) texture[i] = i;
  return texture;
}

constexpr uint32_t Untouched = 0x00DEAD00;

TEST(TriangleFill, RightAngledTriangleMapsTexelsOneToOneAndIsClippedToThePicture) {
  // Corners (0, 0), (16, 0), (0, 16) moved by (dx, dy) on the screen and (du, dv) texels in the
  // texture: pixel (ox + i, oy + j) with i < 16 - j shows texel (dv + j, du + i), wrapped. The last
  // column of the picture is never filled.
  struct Case {
    const char* what;
    int dx, dy, du, dv;
  };
  const Case cases[] = {
      {"inside", 1, 1, 0, 0},
      {"texture wraps below zero", 2, 0, -3, -2},
      {"texture wraps above 255", 0, 0, 250, 251},
      {"off the left edge", -5, 0, 0, 0},
      {"off the right edge", 10, 0, 7, 0},
      {"off the top", 0, -4, 0, 0},
      {"off the bottom", 3, 3, 0, 9},
  };
  const int width = 20, height = 12;
  const auto texture = coordinateTexture();
  std::vector<Span> spans(height);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Picture picture(width, height, 23, Untouched);
    const PixelView canvas{picture.pixels(), width, height, picture.pitch()};
    const auto corner = [&](int x, int y) {
      return ScreenVertex{c.dx + x, c.dy + y, (c.du + x) * 65536, (c.dv + y) * 65536};
    };
    fillTriangle(canvas, spans, texture.data(), {corner(0, 0), corner(16, 0), corner(0, 16)});
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int i = x - c.dx, j = y - c.dy;
        const bool covered = i >= 0 && j >= 0 && i < 16 - j && x < width - 1;
        const uint32_t expected = covered ? static_cast<uint32_t>((c.dv + j) & 0xFF) << 8 | ((c.du + i) & 0xFF) : Untouched;
        ASSERT_EQ(picture.at(x, y), expected) << "at " << x << "," << y;
      }
    }
    EXPECT_TRUE(picture.outsideUntouched());
  }
}

TEST(TriangleFill, BackFacingFlatAndOneRowTrianglesDrawNothing) {
  const auto texture = coordinateTexture();
  std::vector<Span> spans(10);
  const auto at = [](int x, int y) { return ScreenVertex{x, y, 0, 0}; };
  struct Case {
    const char* what;
    std::array<ScreenVertex, 3> corners;
  };
  const Case cases[] = {
      {"anticlockwise", {at(0, 0), at(0, 8), at(8, 0)}},
      {"all on one row", {at(0, 4), at(9, 4), at(3, 4)}},
      {"on one line", {at(0, 0), at(4, 4), at(8, 8)}},
      {"only its last row on the picture", {at(0, -6), at(8, -6), at(0, 0)}},
      {"entirely below the picture", {at(0, 12), at(8, 12), at(0, 20)}},
  };
  for (const Case& c : cases) {
    Picture picture(10, 10, 10, Untouched);
    fillTriangle({picture.pixels(), 10, 10, 10}, spans, texture.data(), c.corners);
    for (uint32_t pixel : picture.visible()) ASSERT_EQ(pixel, Untouched) << c.what;
  }
}

TEST(Projection, CentreLineAtTheMiddleNearFaceBeyondTheEdges) {
  struct Case {
    Point3 vertex;
    ScreenVertex expected;
  };
  // sx = trunc((100 + 150 X / Z) W / 200), u = 8260608 + trunc(2e6 X), v = 8260608 + trunc(2e6 Z).
  const Case cases[] = {
      {{7.5, 7.5, 0}, {320, 240, 8260608, 22260608}},
      {{0, 15, 0}, {-194, 625, -6739392, 22260608}},      // (100 - 160.71) x 3.2, (100 + 160.71) x 2.4
      {{15, 0, 15}, {483, 117, 23260608, 52260608}},      // far face: 0.26 W either side
      {{7.75, 14.25, 3.5}, {331, 471, 8760608, 29260608}},
  };
  for (const Case& c : cases) {
    const ScreenVertex s = project(c.vertex, 640, 480);
    EXPECT_EQ(s.x, c.expected.x) << c.vertex.x << "," << c.vertex.y << "," << c.vertex.z;
    EXPECT_EQ(s.y, c.expected.y);
    EXPECT_EQ(s.u, c.expected.u);
    EXPECT_EQ(s.v, c.expected.v);
  }
}

}  // namespace
}  // namespace ferrant
