#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "plugin_harness.h"
#include "state.h"

namespace gobbet {
namespace {

using testing_support::Picture;

// Picture entry (row, column) = 7 row + column (mod 256), shown through an identity palette.
struct Fixture {
  std::array<uint8_t, PictureSize * PictureSize> picture;
  std::array<uint32_t, PaletteSize> palette;
  Fixture() {
    for (int r = 0; r < PictureSize; ++r)
      for (int c = 0; c < PictureSize; ++c) picture[static_cast<size_t>(r) * PictureSize + c] = static_cast<uint8_t>(7 * r + c);
    for (int e = 0; e < PaletteSize; ++e) palette[static_cast<size_t>(e)] = static_cast<uint32_t>(e);
  }
  Canvas canvas(Picture& target) {
    return {target.pixels(), target.width(), target.height(), target.pitch(),
            0xFFFF / target.width(), 0xFFFF / target.height(), palette.data(), picture.data()};
  }
};

uint32_t entry(int row, int column) { return static_cast<uint32_t>((7 * row + column) & 0xFF); }

// On a 64 x 64 frame a step is 1023 / 256 picture units. Region at (0, 0): sample row 0 is drawn
// on screen row 1.
TEST(GobbetWarpedRegion, SamplesMoveByTheirScaledDisplacement) {
  Fixture fixture;
  Picture target(64, 64, 67, 0xDEADu);
  VectorMap map;
  map.width = 3;
  map.height = 1;
  map.dx = {0, 150000 * 768, 0};              // x 1: 768 / 256 = 3 columns on
  map.dy = {0, -150000 * 512, 150000 * 2560};  // -2 rows (before row 0: wraps to 254), +10 rows
  drawWarpedRegion(fixture.canvas(target), map, 1, 1, 0, 0, 0, 64);
  EXPECT_EQ(target.at(0, 1), entry(0, 0));
  EXPECT_EQ(target.at(1, 1), entry(254, (1023 + 768) >> 8));
  EXPECT_EQ(target.at(2, 1), entry(10, 2046 >> 8));
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if (y != 1 || x > 2) {
        ASSERT_EQ(target.at(x, y), 0xDEADu) << x << "," << y;
      }
  EXPECT_TRUE(target.outsideUntouched());
}

// The strongest treble sample times a large b3 passes 2^31: the product must not wrap (as a
// 32-bit one would, to 1345847296 / 150000 = 8972, moving the row down instead of up).
TEST(GobbetWarpedRegion, LargeProductsDoNotWrap) {
  Fixture fixture;
  Picture target(64, 64);
  VectorMap map;
  map.width = 1;
  map.height = 1;
  map.dx = {0};
  map.dy = {-9830400};
  // -9830400 x 300 = -2949120000; / 150000 = -19660 (toward zero) in 1/256 rows.
  drawWarpedRegion(fixture.canvas(target), map, 300, 300, 0, 0, 0, 64);
  EXPECT_EQ(target.at(0, 1), entry((static_cast<uint32_t>(-19660) >> 8) & 0xFF, 0));
}

// Placement: x0 = px W / 256, y0 = py H / 256, rows only inside the band asked for.
TEST(GobbetWarpedRegion, PlacedByPictureUnitsAndBandedByRows) {
  Fixture fixture;
  VectorMap map;
  map.width = 4;
  map.height = 5;
  map.dx.assign(20, 0);
  map.dy.assign(20, 0);
  Picture whole(100, 80), banded(100, 80);
  drawWarpedRegion(fixture.canvas(whole), map, 0, 0, 128, 64, 0, 80);
  drawWarpedRegion(fixture.canvas(banded), map, 0, 0, 128, 64, 0, 23);
  drawWarpedRegion(fixture.canvas(banded), map, 0, 0, 128, 64, 23, 80);
  EXPECT_EQ(banded.visible(), whole.visible());
  const int x0 = 50, y0 = 20;  // 128 x 100 / 256, 64 x 80 / 256
  const int ustep = 0xFFFF / 100, vstep = 0xFFFF / 80;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100; ++x) {
      const bool inside = x >= x0 && x < x0 + 4 && y >= y0 + 1 && y <= y0 + 5;
      const uint32_t expected = inside ? entry(((y - 1) * vstep) >> 8, (x * ustep) >> 8) : 0u;
      ASSERT_EQ(whole.at(x, y), expected) << x << "," << y;
    }
}

}  // namespace
}  // namespace gobbet
