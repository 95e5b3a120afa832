/*
 * Checks the lookup tables against values worked out by hand. builtTables() makes a full set for
 * each test; the tests then compare chosen sines, roots and mapping entries, and finally the
 * symmetry between the wobbling tube's upper and lower halves. An entry is texel row x 256 + texel
 * column.
 */
#include <gtest/gtest.h>

#include <memory>

#include "state.h"

namespace mirrowen {
namespace {

std::unique_ptr<Tables> builtTables() {
  auto tables = std::make_unique<Tables>();
  buildSineTable(tables->sine);
  buildRootTable(tables->root);
  buildTubeTable(tables->tube);
  buildBowlTable(tables->bowl);
  buildSphereTable(tables->sphere);
  // Has to come after the sine and root tables, which it reads from the same Tables it writes
  // into.
  buildWobbleTable(tables->wobble, *tables, 20, 10);
  return tables;
}

TEST(MirrowenTables, SinesAndRoots) {
  const auto tables = builtTables();
  // The floor shows on the negative side: 724.08 gives 724 at index 128, but -724.08 gives -725 at
  // 640.
  const std::pair<int, int32_t> sines[] = {{0, 0}, {22, 137}, {128, 724}, {256, 1024}, {512, 0}, {640, -725}, {768, -1024}};
  for (const auto& [i, value] : sines) EXPECT_EQ(tables->sine[i], value) << "sine " << i;
  // 65024 is the last root taken from the table; 65025 is the first one computed.
  const std::pair<int64_t, int32_t> roots[] = {{-5, 0},    {0, 0},      {1, 1},         {3, 1},
                                               {4, 2},     {65024, 254}, {65025, 255},  {1000000, 1000},
                                               {99999999, 9999}};
  for (const auto& [n, root] : roots) EXPECT_EQ(isqrt(tables->root, n), root) << "isqrt " << n;
}

// Entries worked out from the formulas in double precision; (row, column) of the table.
TEST(MirrowenTables, MappingEntriesByHand) {
  const auto tables = builtTables();
  struct Case {
    int row, column;
    uint16_t tube, bowl, sphere;
  };
  // For (128, 148), x = 20 and y = 0: the tube's depth is 2560 / 20 = 128, so 32768, and the
  // bowl's is 400 x 0.0064 = 2, so 512. At (138, 128) the tube's depth of 256 wraps to 0, leaving
  // the angle 64.
  const Case cases[] = {
      {128, 128, 0, 0, 32896},      {128, 148, 32768, 512, 32887}, {138, 128, 64, 64, 31616},
      {118, 128, 192, 192, 33920},  {0, 0, 3744, 53664, 47312},    {255, 255, 3616, 52768, 18225},
      {100, 200, 8689, 9969, 35681}, {37, 3, 4250, 39066, 42687},
  };
  for (const Case& c : cases) {
    const int cell = c.row * 256 + c.column;
    EXPECT_EQ(tables->tube[cell], c.tube) << c.row << "," << c.column;
    EXPECT_EQ(tables->bowl[cell], c.bowl) << c.row << "," << c.column;
    EXPECT_EQ(tables->sphere[cell], c.sphere) << c.row << "," << c.column;
  }
  // The narrowest row, y = -128, has a half-width of about 153, more than the largest distance of
  // 128.
  for (const uint16_t entry : tables->sphere) ASSERT_NE(entry, 0) << "every position lies on the sphere";
}

TEST(MirrowenTables, WobbleEntriesByHandAndTheMirroredHalf) {
  auto tables = builtTables();
  struct Case {
    int row, column;
    uint16_t entry;
  };
  // Row 0's first ring has depth 16: index 10 + 4 x (320 / 100) = 22, sine 137, centre 128 + 13 =
  // 141, half-width 2. Its right side fills columns 129..143 at angle -63, so column 143 holds 193
  // x 256 + 16 = 49424. Left sides of later rings overwrite from column 138 down.
  const Case fixed[] = {{0, 129, 47888}, {0, 143, 49424}, {0, 144, 49680}, {0, 138, 48656},
                        {128, 128, 32826}, {128, 129, 32830}, {127, 128, 32826}, {255, 129, 17680},
                        {200, 60, 25362}, {60, 200, 56599}, {10, 250, 57100}};
  for (const Case& c : fixed) EXPECT_EQ(tables->wobble[c.row * 256 + c.column], c.entry) << c.row << "," << c.column;
  MappingTable& live = tables->liveWobble;
  // A negative amplitude can make the sine index negative: at depth 2048 it is 1000 - 6304 =
  // -5304, which the mask turns into 840.
  buildWobbleTable(live, *tables, -77, 1000);
  const Case swung[] = {{0, 129, 52495}, {128, 128, 31}, {200, 60, 17692}, {60, 200, 59919}, {10, 250, 58890}, {127, 0, 32808}};
  for (const Case& c : swung) EXPECT_EQ(live[c.row * 256 + c.column], c.entry) << c.row << "," << c.column;

  // Rows j and 255 - j hold the same depths at the negated angle (rows up to 126; row 127 is
  // written again as row 128's mirror).
  for (int j = 0; j < 127; ++j) {
    for (int column = 0; column < 256; ++column) {
      const uint16_t top = tables->wobble[j * 256 + column], bottom = tables->wobble[(255 - j) * 256 + column];
      ASSERT_EQ(top & 255, bottom & 255) << j << "," << column;
      // For column 129 of row 0 the angle is 187, and row 255 holds 256 - 187 = 69; the mask lets
      // angle 0 mirror to itself.
      ASSERT_EQ((256 - (top >> 8)) & 255, bottom >> 8) << j << "," << column;
    }
  }
}

}  // namespace
}  // namespace mirrowen
