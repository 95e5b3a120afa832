#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "plugin_harness.h"
#include "state.h"

namespace castavel {
namespace {

using testing_support::Picture;

FireParticle particleAt(double x, double y, double size, const uint32_t* image) {
  return FireParticle{255, 255, 255, 50, x, y, 0, 0, size, image};
}

// Where a particle lands on a 640 x 480 picture, worked out by hand from the world-to-pixel rule
// (x0 = 1 - trunc(-0.005 W (x - size/2 + 100)), w = trunc(W size 0.005)) and the clipping.
TEST(CastavelDrawBlob, PlacesAndClipsAsWorkedOutByHand) {
  auto table = std::make_unique<Table>();
  struct Case {
    const char* what;
    double x, y, size;
    int32_t keep;
    bool queued;
    int32_t x0, y0, w, h, firstColumn, firstRow;  // texture column/row of the first pixel
  };
  const Case cases[] = {
      {"middle", 0, 0, 10, 1, true, 305, 229, 32, 24, 0, 0},
      {"left edge", -100, 0, 10, 1, true, 0, 229, 17, 24, 119, 0},  // x0 = -15, clipped
      {"top edge", 0, -100, 10, 1, true, 305, 0, 32, 13, 0, 116},   // y0 = -11: 11 rows cut
      {"right edge", 99, 0, 10, 1, true, 621, 229, 18, 24, 0, 0},   // w = 640 - 621 - 1
      {"bottom edge", 0, 99, 10, 1, true, 305, 466, 32, 13, 0, 0},
      {"wholly left", -120, 0, 10, 0, false, 0, 0, 0, 0, 0, 0},
      {"wholly right", 110, 0, 10, 0, false, 0, 0, 0, 0, 0, 0},
      {"below", 0, 110, 10, 0, false, 0, 0, 0, 0, 0, 0},
      {"above: kept for its fall", 0, -120, 10, 1, false, 0, 0, 0, 0, 0, 0},
      {"smaller than a pixel", 0, 0, 0.1, 0, false, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<BlobDraw> queue;
    EXPECT_EQ(drawBlob(particleAt(c.x, c.y, c.size, table->data()), 640, 480, queue), c.keep) << c.what;
    ASSERT_EQ(queue.size(), c.queued ? 1u : 0u) << c.what;
    if (!c.queued) continue;
    const BlobDraw& b = queue[0];
    EXPECT_EQ(b.x0, c.x0) << c.what;
    EXPECT_EQ(b.y0, c.y0) << c.what;
    EXPECT_EQ(b.w, c.w) << c.what;
    EXPECT_EQ(b.h, c.h) << c.what;
    EXPECT_EQ(static_cast<int32_t>(b.ustart >> 16), c.firstColumn) << c.what;
    EXPECT_EQ(static_cast<int32_t>(b.vstart >> 24), c.firstRow) << c.what;
  }
}

// Each channel gains (colour x t) >> 8 and stops at 255; the top byte becomes 0; pixels outside
// the blob's w + 1 by h + 1 square keep their value.
TEST(CastavelDrawBlob, AddsLightAndSaturatesEachChannelAt255) {
  auto table = std::make_unique<Table>();
  table->fill(255);
  Picture picture(12, 10, 15, 0xABFAFA10u);
  const BlobDraw blob{2, 3, 4, 2, 0, 0, 0xFF0000 / 4, (0xFF0000u / 2) << 8, 255, 0, 40, table->data()};
  paintBlob(blob, picture.pixels(), picture.pitch(), 0, picture.height());
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const bool inside = x >= 2 && x <= 6 && y >= 3 && y <= 5;
      // red 250 + 254 -> 255, green 250 + 0, blue 16 + (40 x 255 >> 8 = 39) = 55
      EXPECT_EQ(picture.at(x, y), inside ? 0x00FFFA37u : 0xABFAFA10u) << x << "," << y;
    }
  EXPECT_TRUE(picture.outsideUntouched());
}

// Against the plain per-channel rule min(255, channel + (colour x t) >> 8) over pixels and texture
// values of every size, top bytes included.
TEST(CastavelDrawBlob, MatchesThePlainRuleOverManyValues) {
  auto table = std::make_unique<Table>();
  uint32_t seed = 7;
  const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  for (uint32_t& t : *table) t = next() & 0xFF;
  const int width = 97, height = 61;
  Picture picture(width, height, 101);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.set(x, y, next());
  const Picture before = picture;
  for (const auto& colour : {std::array<int32_t, 3>{200, 77, 255}, std::array<int32_t, 3>{255, 255, 255},
                             std::array<int32_t, 3>{1, 0, 128}}) {
    Picture painted = before;
    const BlobDraw blob{3, 2, width - 5, height - 4, 12345, 678901, 0xFF0000 / 90, (0xFF0000u / 55) << 8,
                        colour[0], colour[1], colour[2], table->data()};
    paintBlob(blob, painted.pixels(), painted.pitch(), 0, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint32_t p = before.at(x, y);
        uint32_t expected = p;
        if (x >= 3 && x <= width - 2 && y >= 2 && y <= height - 2) {
          const uint32_t u = blob.ustart + static_cast<uint32_t>(x - 3) * blob.du;
          const uint32_t v = blob.vstart + static_cast<uint32_t>(y - 2) * blob.dv;
          const uint32_t t = (*table)[((v >> 24) & 0xFF) * TableSize + ((u >> 16) & 0xFF)];
          expected = 0;
          for (int c = 0; c < 3; ++c) {
            const uint32_t channel = (p >> (16 - 8 * c)) & 0xFF;
            expected |= std::min(255u, channel + ((static_cast<uint32_t>(colour[c]) * t) >> 8)) << (16 - 8 * c);
          }
        }
        ASSERT_EQ(painted.at(x, y), expected) << x << "," << y;
      }
    EXPECT_TRUE(painted.outsideUntouched());
  }
}

// A 256-pixel square with unit steps shows the table one to one: pixel (x, y) takes entry
// (row y, column x), whichever bands of rows it is painted in.
TEST(CastavelDrawBlob, TextureRowsAndColumnsFollowVAndU) {
  auto table = std::make_unique<Table>();
  for (int r = 0; r < TableSize; ++r)
    for (int c = 0; c < TableSize; ++c) (*table)[static_cast<size_t>(r) * TableSize + c] = (r * 7 + c * 3) & 0xFF;
  const BlobDraw blob{0, 0, 255, 255, 0, 0, 0x10000, 0x1000000, 0, 0, 255, table->data()};
  Picture whole(256, 256, 260), banded(256, 256, 260);
  paintBlob(blob, whole.pixels(), whole.pitch(), 0, 256);
  const int bandEdges[] = {0, 37, 100, 250, 256};
  for (int band = 0; band < 4; ++band)
    paintBlob(blob, banded.pixels(), banded.pitch(), bandEdges[band], bandEdges[band + 1]);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      ASSERT_EQ(whole.at(x, y), (255u * static_cast<uint32_t>((y * 7 + x * 3) & 0xFF)) >> 8) << x << "," << y;
  EXPECT_EQ(banded.visible(), whole.visible());
  EXPECT_TRUE(whole.outsideUntouched());
}

}  // namespace
}  // namespace castavel
