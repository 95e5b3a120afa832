/*
 * Checks the sizes of the three displacement maps and single samples taken from them. One test
 * covers how the sizes round down and reach zero on tiny frames; the other compares chosen points
 * of each field with exact fixed-point values, including corners that must stay zero.
 */
#include <gtest/gtest.h>

#include "state.h"

namespace gobbet {
namespace {

TEST(GobbetVectorMaps, SizesFollowTheFrame) {
  struct Case {
    int32_t width, height;
    int32_t sizes[3][2];
  };
  // Integer division truncates: 1024 x 65 / 100 gives 665, and 3 / 4 gives 0, which leaves a map
  // without samples.
  const Case cases[] = {
      {1024, 768, {{256, 192}, {665, 153}, {682, 153}}},
      {3, 4, {{0, 1}, {1, 0}, {2, 0}}},
      {1, 1, {{0, 0}, {0, 0}, {0, 0}}},
  };
  for (const Case& c : cases) {
    std::array<VectorMap, 3> maps;
    buildVectorMaps(maps, c.width, c.height);
    for (int m = 0; m < 3; ++m) {
      EXPECT_EQ(maps[m].width, c.sizes[m][0]) << c.width << "x" << c.height << " map " << m;
      EXPECT_EQ(maps[m].height, c.sizes[m][1]) << c.width << "x" << c.height << " map " << m;
      EXPECT_EQ(maps[m].dx.size(), static_cast<size_t>(c.sizes[m][0]) * c.sizes[m][1]);
    }
  }
}

// Samples where x and y are round numbers, worked out by hand (16.16 fixed point).
TEST(GobbetVectorMaps, SampleValues) {
  // These frame sizes put 0 and 0.5 on whole samples: in a map 780 wide, column 585 is x = (1170 -
  // 780) / 780 = 0.5.
  std::array<VectorMap, 3> small, large;
  buildVectorMaps(small, 1024, 768);   // map 0: 256 x 192
  buildVectorMaps(large, 1200, 1000);  // map 1: 780 x 200, map 2: 800 x 200
  struct Case {
    const char* what;
    const VectorMap& map;
    int32_t i, j, dx, dy;
  };
  const Case cases[] = {
      {"bulge, x 0.5 y 0: -256 (1 - 0.25) 0.5", small[0], 96, 192, -6291456, 0},
      {"bulge, x -0.5 y 0.5", small[0], 144, 64, 4194304, -4194304},
      {"bulge, middle (d = 0)", small[0], 96, 128, 0, 0},
      {"bulge, corner (d = 2)", small[0], 0, 0, 0, 0},
      {"band, x 0.5 y 0", large[1], 100, 585, 4194304, -4000458},
      {"band, middle", large[1], 100, 390, 0, 5898240},  // (cos 0 - 0.5) x 180
      {"treble band, x 0.5 y 0", large[2], 100, 600, 0, 4631398},
      {"treble band, middle", large[2], 100, 400, 0, -9830400},
      {"treble band, corner", large[2], 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const size_t at = static_cast<size_t>(c.i) * c.map.width + c.j;
    EXPECT_EQ(c.map.dx[at], c.dx) << c.what;
    EXPECT_EQ(c.map.dy[at], c.dy) << c.what;
  }
}

}  // namespace
}  // namespace gobbet
