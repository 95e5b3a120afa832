/*
 * Checks the two computed lookup tables, the cone of light and the colour wheel, against fixed
 * values at their centres, edges and segment joins.
 */
#include <gtest/gtest.h>

#include <memory>

#include "state.h"

namespace castavel {
namespace {

TEST(CastavelTables, BlobTableIsAConeOfRadius127AndAHalf) {
  auto table = std::make_unique<Table>();
  buildBlobTable(*table);
  struct Case {
    int row, column;
    uint32_t expected;
  };
  // Each value is 255 minus twice the distance from (128, 128), truncated and held at 0: row 131,
  // column 132 lies 3 and 4 away, so 255 - 2 x 5 = 245.
  const Case cases[] = {
      {128, 128, 255},  // the middle
      {128, 129, 253},  // distance 1
      {131, 132, 245},  // distance 5
      {128, 1, 1},      // distance 127: 255 - 254
      {200, 233, 0},    // distance 127.31: 0.37 truncates to 0
      {128, 0, 0},      // distance 128 would be negative
      {0, 0, 0},        {255, 255, 0}, {0, 128, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ((*table)[static_cast<size_t>(c.row) * TableSize + c.column], c.expected)
        << "row " << c.row << " column " << c.column;
}

TEST(CastavelTables, ColourWheelSegmentsLiftedInto20To255) {
  auto wheel = std::make_unique<ColourWheel>();
  buildColourWheel(*wheel);
  struct Case {
    int index;
    WheelColour expected;
  };
  // Six segments of 255 entries, in each of which one channel moves. A raw level v becomes 20 + v
  // x 235 / 255, truncated: at 1529 blue has one raw step left, which truncates to 0 and gives 20.
  const Case cases[] = {
      {0, {255, 20, 20}},     {127, {255, 137, 20}},  // 127 x 235 / 255 = 117
      {254, {255, 254, 20}},  {255, {255, 255, 20}},  {510, {20, 255, 20}},
      {765, {20, 255, 255}},  {1020, {20, 20, 255}},  {1275, {255, 20, 255}},
      {1529, {255, 20, 20}},
  };
  for (const Case& c : cases) {
    const WheelColour& got = (*wheel)[static_cast<size_t>(c.index)];
    EXPECT_EQ(got.red, c.expected.red) << "entry " << c.index;
    EXPECT_EQ(got.green, c.expected.green) << "entry " << c.index;
    EXPECT_EQ(got.blue, c.expected.blue) << "entry " << c.index;
  }
  for (const WheelColour& colour : *wheel)
    for (int32_t q : {colour.red, colour.green, colour.blue}) {
      ASSERT_GE(q, 20);
      ASSERT_LE(q, 255);
    }
}

}  // namespace
}  // namespace castavel
