/*
 * Checks the shade table's scaling, rounding, upper limit and highlight on hand-computed entries.
 */
#include <gtest/gtest.h>

#include "state.h"

namespace dunmarra {
namespace {

TEST(DunmarraShadeTable, RowsScaleByATwelfthAndTheTopRowsAddAHighlight) {
  ShadeTable table{};
  buildShadeTable(table);
  for (int j = 0; j < 256; ++j) {
    ASSERT_EQ(table[12][j], j) << "row 12 is the identity";
    ASSERT_EQ(table[0][j], 0);
  }
  struct Case {
    int row, entry, value;
  };
  // Products are truncated: 255 x 11 / 12 = 233.75 gives 233. From row 25 each row adds 16 more:
  // row 31, entry 50 is 129 + 112 = 241, while entry 60 would be 267 and stops at 255.
  const Case cases[] = {
      {6, 200, 100},   {11, 255, 233},  {16, 0x40, 0x55}, {16, 0xB0, 0xEA}, {16, 200, 255},
      {24, 0, 0},      {24, 127, 254},  {24, 128, 255},   // no highlight below row 25
      {25, 0, 16},     {25, 100, 224},  {26, 0, 32},      {31, 0, 112},
      {31, 60, 255},    {31, 50, 241},    {31, 255, 255},
  };
  for (const Case& c : cases) EXPECT_EQ(table[c.row][c.entry], c.value) << "row " << c.row << " entry " << c.entry;
}

}  // namespace
}  // namespace dunmarra
