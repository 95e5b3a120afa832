#include <gtest/gtest.h>

#include "plugin_harness.h"
#include "state.h"

namespace castavel {
namespace {

using testing_support::Picture;

// Shifts (blue, green, red) by pattern: 0 (2, 3, 4), 1 (3, 2, 4), 2 (4, 2, 3), 3 (4, 3, 2).
TEST(CastavelFade, EachPatternTakesItsShareFromEachChannelAndKeepsTheTopByte) {
  struct Case {
    int32_t pattern;
    uint32_t before, after;
  };
  const Case cases[] = {
      {0, 0xAB808080u, 0xAB787060u}, {1, 0xAB808080u, 0xAB786070u},
      {2, 0xAB808080u, 0xAB706078u}, {3, 0xAB808080u, 0xAB607078u},
      {3, 0x00FFFFFFu, 0x00C0E0F0u},
      // Below 2^shift a channel no longer fades: the floor of pattern 0 is (15, 7, 3).
      {0, 0x000F0703u, 0x000F0703u}, {0, 0x00100804u, 0x000F0703u},
  };
  for (const Case& c : cases) {
    Picture picture(5, 3, 9, c.before);
    fadeRows(picture.pixels(), picture.width(), picture.pitch(), 0, picture.height(), c.pattern);
    for (uint32_t p : picture.visible()) ASSERT_EQ(p, c.after) << "pattern " << c.pattern;
    EXPECT_TRUE(picture.outsideUntouched());
  }
}

}  // namespace
}  // namespace castavel
