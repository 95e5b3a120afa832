/*
 * Checks how showField turns field cells into screen pixels. The palette maps each index to itself
 * and the field holds its own column or row numbers, so a pixel's value tells directly which cell
 * it shows. One table of sizes and expected points serves both directions, and a last test covers
 * values beyond the palette.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "plugin_harness.h"
#include "state.h"

namespace lumbrix {
namespace {

using testing_support::Picture;

struct Shown {
  std::unique_ptr<Field> field = std::make_unique<Field>();
  std::unique_ptr<Palette> palette = std::make_unique<Palette>();
  Shown() {
    // With entry i equal to i, a pixel is the palette index that showField chose.
    for (int i = 0; i < PaletteSize; ++i) (*palette)[i] = static_cast<uint32_t>(i);
  }
};

// (screen coordinate, field row or column shown there) for a picture `size` wide or high.
struct Case {
  int size;
  std::vector<std::pair<int, int>> points;
};
// Pixel size / 2 shows cell 128. At 640 that is pixel 320, so cell 0 lies at 192 and cell 255 at
// 447; pixel 191 repeats cell 0, and pixel 639, 191 past the repeated 255 at 448, shows 64. At
// 3840 the mirroring repeats every 512 pixels.
const Case Cases[] = {
    {640, {{0, 191}, {190, 1}, {191, 0}, {192, 0}, {447, 255}, {448, 255}, {639, 64}}},
    {480, {{0, 111}, {111, 0}, {112, 0}, {367, 255}, {368, 255}, {479, 144}}},
    {1, {{0, 128}}},
    {2, {{0, 127}, {1, 128}}},
    {3, {{0, 127}, {1, 128}, {2, 129}}},
    {256, {{0, 0}, {255, 255}}},
    {257, {{0, 0}, {255, 255}, {256, 255}}},
    {513, {{0, 127}, {127, 0}, {128, 0}, {383, 255}, {384, 255}, {512, 127}}},
    {3840, {{0, 255}, {1919, 127}, {1920, 128}, {3839, 0}}},
};

// The field shown at every size: centred, and mirrored at each of its borders so that
// neighbouring screen pixels never show field cells more than one apart.
TEST(LumbrixShow, ColumnsAreCentredAndMirrored) {
  Shown shown;
  for (int row = 0; row < 256; ++row)
    for (int column = 0; column < 256; ++column) (*shown.field)[row * 256 + column] = static_cast<uint16_t>(column);
  for (const Case& c : Cases) {
    Picture picture(c.size, 2, c.size + 3);
    showField(*shown.field, *shown.palette, picture.pixels(), c.size, 2, picture.pitch());
    for (const auto& [x, column] : c.points) EXPECT_EQ(picture.at(x, 1), uint32_t(column)) << "width " << c.size << " x " << x;
    // A mirrored border repeats its edge cell, a step of 0, where plain wrapping would jump by
    // 255. The points above are read from row 1 and the steps from row 0, so both rows are
    // covered.
    for (int x = 1; x < c.size; ++x)
      ASSERT_LE(std::abs(int(picture.at(x, 0)) - int(picture.at(x - 1, 0))), 1) << "width " << c.size << " x " << x;
    EXPECT_TRUE(picture.outsideUntouched());
  }
}

TEST(LumbrixShow, RowsAreCentredAndMirrored) {
  Shown shown;
  for (int row = 0; row < 256; ++row)
    for (int column = 0; column < 256; ++column) (*shown.field)[row * 256 + column] = static_cast<uint16_t>(row);
  for (const Case& c : Cases) {
    // Width 3 with pitch 5 leaves two pixels per row that must stay untouched.
    Picture picture(3, c.size, 5);
    showField(*shown.field, *shown.palette, picture.pixels(), 3, c.size, picture.pitch());
    for (const auto& [y, row] : c.points) EXPECT_EQ(picture.at(2, y), uint32_t(row)) << "height " << c.size << " y " << y;
    for (int y = 1; y < c.size; ++y)
      ASSERT_LE(std::abs(int(picture.at(0, y)) - int(picture.at(0, y - 1))), 1) << "height " << c.size << " y " << y;
    EXPECT_TRUE(picture.outsideUntouched());
  }
}

TEST(LumbrixShow, ValuesFrom2048OnShowTheirColourModulo2048) {
  Shown shown;
  // 65535 is 31 x 2048 + 2047, so the largest value lands on the last entry.
  const std::pair<uint16_t, uint32_t> cases[] = {{2047, 2047}, {2048, 0}, {2053, 5}, {65535, 2047}};
  for (const auto& [value, entry] : cases) {
    shown.field->fill(value);
    Picture picture(4, 3);
    showField(*shown.field, *shown.palette, picture.pixels(), 4, 3, 4);
    for (const uint32_t pixel : picture.visible()) EXPECT_EQ(pixel, entry) << "value " << value;
  }
}

}  // namespace
}  // namespace lumbrix
