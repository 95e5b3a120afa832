#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "plugin_harness.h"
#include "raster.h"
#include "state.h"

namespace {

using testing_support::Picture;

const wembrook::PicGenric& sprite() {
  static wembrook::PicGenric picture;
  if (!picture.valid()) wembrook::buildGlowSprite(picture);
  return picture;
}

wembrook::Particle glowAt(float x, float y, float z, float size, int32_t r, int32_t g, int32_t b) {
  wembrook::Particle p = wembrook::constructParticle(1);
  p.x = x;
  p.y = y;
  p.z = z;
  p.size = size;
  p.r = r;
  p.g = g;
  p.b = b;
  return p;
}

TEST(WembrookRaster, GlowSpriteAndPictures) {
  const uint32_t* texels = sprite().pixels();
  EXPECT_EQ(texels[128 * 256 + 128], 0x00666666u);  // 102 in red, green and blue, alpha 0
  EXPECT_EQ(texels[128 * 256 + 64], 0x00333333u);   // half-way out: 51
  for (int corner : {0, 255, 255 * 256, 255 * 256 + 255}) EXPECT_EQ(texels[corner], 0u);

  wembrook::PicGenric picture;
  EXPECT_EQ(picture.Create(8, 4), 1);
  const uint32_t* block = picture.pixels();
  EXPECT_EQ(picture.Create(8, 4), 0);  // same size: nothing changes
  EXPECT_EQ(picture.pixels(), block);
  EXPECT_EQ(picture.Create(4, 8), 1);
  picture.Release();
  EXPECT_FALSE(picture.valid());
  EXPECT_EQ(picture.width(), 0);

  wembrook::PicGenMini canvas;
  EXPECT_EQ(canvas.Create(5, 3), 0);
  EXPECT_EQ(std::vector<uint32_t>(canvas.pixels(), canvas.pixels() + 15), std::vector<uint32_t>(15, 0u));
  // A block given back and taken again may hold the old pixels: every row of every band is cleared.
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(canvas.Create(641, 479), 0);
    uint32_t* const begin = canvas.pixels();
    uint32_t* const end = begin + 641 * 479;
    EXPECT_TRUE(std::all_of(begin, end, [](uint32_t pixel) { return pixel == 0; })) << "round " << round;
    std::fill(begin, end, 0xFFFFFFFFu);
  }
}

TEST(WembrookRaster, ProjectionScalesByDepth) {
  struct Case {
    float x, y, z, size;
    int32_t cx, cy, radius;
  };
  const Case cases[] = {
      {10.7f, -3.2f, 0.0f, 7.0f, 60, 21, 7},      // k = 1 on a 100 x 51 picture: centre (50, 25)
      {-10.0f, 5.0f, 256.0f, 7.9f, 30, 35, 15},   // k = 2
      {10.0f, 0.0f, -512.0f, 7.0f, 40, 25, -7},   // k = -1: behind the viewer, a negative radius
      {-0.9f, -0.9f, 0.0f, 0.9f, 49, 24, 0},      // truncated toward zero
  };
  for (const Case& c : cases) {
    const wembrook::Projection p = wembrook::ProjectParticle(glowAt(c.x, c.y, c.z, c.size, 0, 0, 0), 100, 51);
    EXPECT_EQ(p.cx, c.cx) << c.x;
    EXPECT_EQ(p.cy, c.cy) << c.y;
    EXPECT_EQ(p.radius, c.radius) << c.size;
  }
  // Beyond int, or not a number: far outside any picture, never a wrapped value inside one.
  for (float far : {3e9f, -1e20f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    const wembrook::Projection p = wembrook::ProjectParticle(glowAt(far, 0, 0, 7, 0, 0, 0), 100, 51);
    EXPECT_LT(p.cx, -1000000) << far;
  }
}

TEST(WembrookRaster, GlowOnATexelAddsAndSubtractsItsIntensity) {
  // Radius 127: a 254-pixel box walks the sprite one texel per pixel, so box pixel 128 samples
  // texel (128, 128) = 102 with no fraction: weight 254, I = 101, 100 for a colour of 255.
  Picture canvas(300, 300, 300, 0x64646464);  // 100 in every byte
  wembrook::Particle white = glowAt(0, 0, 0, 127.5f, 255, 255, 255);
  wembrook::AddGlow(white, sprite(), canvas.pixels(), 300, 300, 300);
  EXPECT_EQ(canvas.at(151, 151), 0x64C8C8C8u);  // +100; the alpha byte is left alone
  EXPECT_EQ(canvas.at(150, 150), 0x64C6C6C6u);  // texel (127, 127) = 100: I = 99, +98
  EXPECT_EQ(canvas.at(22, 150), 0x64646464u);   // left of the box
  EXPECT_EQ(canvas.at(23, 23), 0x64646464u);    // the box's corner: the sprite's is dark

  wembrook::AddGlow(white, sprite(), canvas.pixels(), 300, 300, 300);
  EXPECT_EQ(canvas.at(151, 151), 0x64FFFFFFu);  // 200 + 100 held at 255
  wembrook::SubtractGlow(white, sprite(), canvas.pixels(), 300, 300, 300);
  EXPECT_EQ(canvas.at(151, 151), 0x649B9B9Bu);  // 255 - 100
  for (int i = 0; i < 3; ++i) wembrook::SubtractGlow(white, sprite(), canvas.pixels(), 300, 300, 300);
  EXPECT_EQ(canvas.at(151, 151), 0x64000000u);  // held at 0
  EXPECT_TRUE(canvas.outsideUntouched());
}

TEST(WembrookRaster, GlowsNearTheBorderAndTheirRadiusLimits) {
  // A centre within 4 pixels of a border: nothing drawn, the colour not even limited.
  struct Edge {
    float x, y;
    bool drawn;
  };
  const Edge edges[] = {{-47, 0, false}, {-46, 0, true}, {46, 0, false}, {45, 0, true},
                        {0, -22, false}, {0, -21, true}, {0, 21, false}, {0, 20, true}};
  for (const Edge& e : edges) {  // 100 x 50: centre (50, 25); cx 4 .. 95, cy 4 .. 45 are drawn
    Picture canvas(100, 50);
    wembrook::Particle p = glowAt(e.x, e.y, 0, 6, 300, 300, 300);
    wembrook::AddGlow(p, sprite(), canvas.pixels(), 100, 50, 100);
    EXPECT_EQ(p.r, e.drawn ? 255 : 300) << e.x << "," << e.y;
    EXPECT_EQ(canvas.visible() != std::vector<uint32_t>(100 * 50, 0u), e.drawn) << e.x << "," << e.y;
  }

  // Radius 0 draws nothing in either blit.
  Picture canvas(100, 50, 100, 0x80808080);
  wembrook::Particle tiny = glowAt(0, 0, 0, 0.9f, 255, 255, 255);
  wembrook::AddGlow(tiny, sprite(), canvas.pixels(), 100, 50, 100);
  wembrook::SubtractGlow(tiny, sprite(), canvas.pixels(), 100, 50, 100);
  EXPECT_EQ(canvas.visible(), std::vector<uint32_t>(100 * 50, 0x80808080u));

  // A projected radius of 300 is drawn as 253 by AddGlow and as 255 by SubtractGlow.
  const auto drawn = [](float size, bool add) {
    Picture picture(540, 540, 540, 0x80808080);
    wembrook::Particle p = glowAt(0, 0, 0, size, 200, 100, 50);
    if (add)
      wembrook::AddGlow(p, sprite(), picture.pixels(), 540, 540, 540);
    else
      wembrook::SubtractGlow(p, sprite(), picture.pixels(), 540, 540, 540);
    return picture.visible();
  };
  EXPECT_EQ(drawn(300, true), drawn(253, true));
  EXPECT_NE(drawn(300, true), drawn(252, true));
  EXPECT_EQ(drawn(300, false), drawn(255, false));
  EXPECT_NE(drawn(300, false), drawn(253, false));
}

TEST(WembrookRaster, AGlowCutByTheBorderIsSqueezedNotCropped) {
  // Centre column 10, radius 20: the box is columns 2 .. 29, and the sprite's bright middle
  // lands in the middle of those 28 columns, not at column 10.
  Picture canvas(64, 64, 70);
  wembrook::Particle p = glowAt(-22, 0, 0, 20, 255, 255, 255);
  wembrook::AddGlow(p, sprite(), canvas.pixels(), 64, 64, 70);
  int brightest = -1;
  uint32_t best = 0;
  for (int x = 0; x < 64; ++x) {
    if (x < 2 || x > 29) {
      EXPECT_EQ(canvas.at(x, 32), 0u) << x;
    }
    if ((canvas.at(x, 32) & 255) > best) {
      best = canvas.at(x, 32) & 255;
      brightest = x;
    }
  }
  EXPECT_GE(brightest, 15);
  EXPECT_LE(brightest, 16);
  EXPECT_TRUE(canvas.outsideUntouched());
}

TEST(WembrookRaster, ZoomStartsInsideAndStepsBelowAPixel) {
  // 640 wide at 0.93: column 0 samples source 22 + 1638/4096, each further column 3809/4096
  // on. Height 20 at 0.8 puts row 0 exactly on source row 2.
  std::vector<uint32_t> source(640 * 20, 0u), destination(640 * 20, 0xDEADBEEFu);
  for (int y = 0; y < 20; ++y) source[y * 640 + 23] = 0xFFFFFFFFu;
  wembrook::ZoomCanvas(0.93f, 0.8f, destination.data(), source.data(), 640, 20, 640);
  EXPECT_EQ(destination[0], 0x00656565u);  // 1638 x 255 / 4096 = 101.9
  EXPECT_EQ(destination[1], 0x00AAAAAAu);  // source 23 + 1351/4096: 2745 x 255 / 4096 = 170.9
  EXPECT_EQ(destination[2], 0u);           // source 24 + 1064/4096
  for (uint32_t pixel : destination) EXPECT_EQ(pixel >> 24, 0u);

  // The strongest zoom factors at the smallest picture drawn read only inside it.
  for (const auto& [zx, zy] : {std::pair{0.93f, 0.93f}, std::pair{0.76f, 0.76f}, std::pair{0.93f, 0.76f}}) {
    Picture from(20, 20, 20, 0x00FFFFFF), to(20, 20);
    wembrook::ZoomCanvas(zx, zy, to.pixels(), from.pixels(), 20, 20, 20);
    for (uint32_t pixel : to.visible()) EXPECT_GE(pixel & 255, 254u);  // only white was read
    EXPECT_TRUE(from.outsideUntouched());
    EXPECT_TRUE(to.outsideUntouched());
  }
}

// The zoom written plainly, one pixel and one channel at a time.
std::vector<uint32_t> referenceZoom(float zx, float zy, const std::vector<uint32_t>& source, int w, int h) {
  const double zoomedWidth = static_cast<double>(w) * zx;
  const auto x0 = static_cast<int64_t>((w - zoomedWidth) * 2048), dx = static_cast<int64_t>(zoomedWidth / w * 4096);
  const float zoomedHeight = static_cast<float>(h) * zy;
  const auto y0 = static_cast<int64_t>((h - static_cast<double>(zoomedHeight)) * 2048);
  const auto dy = static_cast<int64_t>(static_cast<double>(zoomedHeight) / h * 4096);
  std::vector<uint32_t> out(source.size());
  for (int r = 0; r < h; ++r)
    for (int n = 0; n < w; ++n) {
      const int64_t sy = y0 + r * dy, sx = x0 + n * dx;
      const int64_t yi = sy >> 12, fy = sy % 4096, xi = sx >> 12, fx = sx % 4096;
      const int64_t a[4] = {(4096 - fx) * (4096 - fy) >> 4, fx * (4096 - fy) >> 4, (4096 - fx) * fy >> 4, fx * fy >> 4};
      const uint32_t p[4] = {source[yi * w + xi], source[yi * w + xi + 1], source[(yi + 1) * w + xi],
                             source[(yi + 1) * w + xi + 1]};
      uint32_t pixel = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        int64_t sum = 0;
        for (int k = 0; k < 4; ++k) sum += a[k] * (p[k] >> shift & 255);
        pixel |= static_cast<uint32_t>(sum >> 20) << shift;
      }
      out[r * w + n] = pixel;
    }
  return out;
}

TEST(WembrookRaster, ZoomMatchesThePlainSumsAtAnyWidth) {
  uint32_t seed = 3;
  const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  struct Case {
    int width, height;
    float zx, zy;
  };
  const Case cases[] = {{20, 20, 0.93f, 0.93f}, {37, 23, 0.76f, 0.89f}, {333, 41, 0.8123f, 0.9f},
                        {64, 64, 0.89f, 0.76f}, {1921, 9, 0.76f, 0.93f},
                        // No magnification across: the last columns' right neighbours are held.
                        {24, 10, 1.0f, 0.5f}, {41, 12, 1.0f, 0.8f},
                        // Narrow lines: a group of eight reaches their last pixel.
                        {9, 9, 0.76f, 0.8f}, {10, 13, 0.85f, 0.9f}};
  std::vector<wembrook::ZoomLanes> lanes = {wembrook::ZoomLanes::Best, wembrook::ZoomLanes::Sse2};
  if (__builtin_cpu_supports("avx2")) lanes.push_back(wembrook::ZoomLanes::Avx2);
  for (const Case& c : cases) {
    std::vector<uint32_t> source(static_cast<size_t>(c.width) * c.height), out(source.size());
    for (uint32_t& pixel : source) pixel = next();  // the top byte too: the zoom drops it
    // The brightest pixels too: the largest sums.
    for (size_t i = 0; i < source.size(); i += 3) source[i] = 0xFFFFFFFFu;
    const std::vector<uint32_t> expected = referenceZoom(c.zx, c.zy, source, c.width, c.height);
    for (const wembrook::ZoomLanes lane : lanes) {
      std::fill(out.begin(), out.end(), 0x5A5A5A5Au);
      wembrook::ZoomCanvas(c.zx, c.zy, out.data(), source.data(), c.width, c.height, c.width, lane);
      EXPECT_EQ(out, expected) << c.width << "x" << c.height << " lanes " << static_cast<int>(lane);
    }
  }
}

TEST(WembrookRaster, PresentAveragesEveryByte) {
  Picture host(3, 2, 5, 0xFFFFFFFF);
  host.set(1, 0, 0x80402010);
  const uint32_t canvas[6] = {0, 0x02040608, 0xFFFFFFFF, 0, 0, 0};
  wembrook::PresentCanvas(host.pixels(), 5, canvas, 3, 2);
  EXPECT_EQ(host.at(0, 0), 0x7F7F7F7Fu);
  EXPECT_EQ(host.at(1, 0), 0x4122130Cu);
  EXPECT_EQ(host.at(2, 0), 0xFEFEFEFEu);
  EXPECT_EQ(host.at(2, 1), 0x7F7F7F7Fu);
  EXPECT_TRUE(host.outsideUntouched());
}

}  // namespace
