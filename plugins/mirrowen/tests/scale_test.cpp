#include <gtest/gtest.h>

#include <memory>

#include "plugin_harness.h"
#include "state.h"

namespace mirrowen {
namespace {

using testing_support::Picture;

// The texture filling the longer side: (screen coordinate, texel row or column shown there).
TEST(MirrowenScale, FillsTheLongerSideAndCutsTheShorterEqually) {
  auto shown = std::make_unique<Texture>();
  for (int i = 0; i < TextureCells; ++i) (*shown)[i] = static_cast<uint32_t>(i);
  struct Case {
    int width, height, pitch;
    std::vector<std::pair<int, int>> rows, columns;  // (screen, texel)
  };
  const Case cases[] = {
      // step 409, first row 32768 / 1024 = 32: texture rows 32..223, every column.
      {640, 480, 645, {{0, 32}, {479, 223}}, {{0, 0}, {639, 255}}},
      {480, 640, 480, {{0, 0}, {639, 255}}, {{0, 32}, {479, 223}}},
      {300, 300, 301, {{0, 0}, {299, 254}}, {{0, 0}, {299, 254}}},
      {1, 1, 1, {{0, 0}}, {{0, 0}}},
      {3, 1, 5, {{0, 85}}, {{0, 0}, {1, 85}, {2, 170}}},
      // 20000 x 3: (W - H) << 17 passes 32 bits; row 131052 / 1024 = 127.
      {20000, 3, 20000, {{0, 127}, {2, 128}}, {{0, 0}, {19999, 253}}},
  };
  for (const Case& c : cases) {
    Picture picture(c.width, c.height, c.pitch);
    scaleToScreen(*shown, picture.pixels(), c.width, c.height, c.pitch);
    for (const auto& [y, row] : c.rows)
      for (const auto& [x, column] : c.columns)
        EXPECT_EQ(picture.at(x, y), uint32_t(row * 256 + column)) << c.width << "x" << c.height << " at " << x << "," << y;
    EXPECT_TRUE(picture.outsideUntouched()) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace mirrowen
