// Every map type on small pictures against values worked out by hand. Map entries are source
// pixel indexes; a source is used only when it and its four neighbours lie inside the picture
// (index W .. W(H - 2) - 1; types 1 and 8 also W(H - 2)), otherwise a pixel keeps its place.
#include <gtest/gtest.h>

#include "maps.h"
#include "platform/runtime_random.h"

namespace orbelle {
namespace {

const std::atomic<bool> NoStop{false};

DisplacementMap build(const Effect& effect, int32_t width, int32_t height,
                      const DisplacementMap* base = nullptr) {
  DisplacementMap map;
  EXPECT_TRUE(buildMap(effect, width, height, base, map, NoStop));
  EXPECT_EQ(map.source.size(), static_cast<size_t>(width * height));
  return map;
}

int32_t at(const DisplacementMap& map, int32_t column, int32_t row) {
  return map.source[static_cast<size_t>(row * map.width + column)];
}

bool isIdentity(const DisplacementMap& map) {
  for (size_t d = 0; d < map.source.size(); ++d)
    if (map.source[d] != static_cast<int32_t>(d)) return false;
  return true;
}

TEST(Maps, OffsetByHalvesMovesEachHalfAndKeepsSourcesInside) {
  // 8 x 6: sources 8 .. 32 allowed. Top half takes from one pixel right, bottom from one row up.
  const DisplacementMap map = build({.type = 1, .p1 = 1, .p2 = 0, .p3 = 0, .p4 = -1}, 8, 6);
  EXPECT_EQ(map.source[0], 0);    // source 1 would be in the top row
  EXPECT_EQ(map.source[6], 6);    // source 7 is a top-row pixel
  EXPECT_EQ(map.source[7], 8);
  EXPECT_EQ(map.source[23], 24);
  EXPECT_EQ(map.source[24], 16);  // bottom half: one row up
  EXPECT_EQ(map.source[40], 32);  // the upper bound itself is kept by type 1
  EXPECT_EQ(map.source[41], 41);  // source 33 would reach the bottom row
  // The same sources with a huge offset: nothing overflows into the picture.
  EXPECT_TRUE(isIdentity(build({.type = 1, .p1 = 0, .p2 = 2147483647, .p3 = 0,
                                .p4 = -2147483647 - 1}, 8, 6)));
}

TEST(Maps, TurnAndZoomAboutTheCentre) {
  // A quarter turn (1571 mrad): the pixel one right of the centre (4,4) takes from one below.
  EXPECT_EQ(at(build({.type = 2, .p1 = 1571, .p2 = 1000}, 8, 8), 5, 4), 5 * 8 + 4);
  // Half the distance: two right of the centre takes from one right.
  EXPECT_EQ(at(build({.type = 2, .p1 = 0, .p2 = 500}, 8, 8), 6, 4), 4 * 8 + 5);
  // No turn, no zoom: every source inside stays where it is.
  EXPECT_TRUE(isIdentity(build({.type = 2, .p1 = 0, .p2 = 1000}, 9, 7)));
}

TEST(Maps, WavesRipplesAndTheirZeroDivisors) {
  // Type 3 with a very long wave: cos ~ 1, so every pixel takes from two columns right.
  const DisplacementMap waves = build({.type = 3, .p1 = 2, .p2 = 0, .p3 = 1000000, .p4 = 1}, 10, 6);
  EXPECT_EQ(at(waves, 3, 2), 2 * 10 + 5);
  // Type 4 with p1 = 1000 and a long wave: (1 - cos) ~ 0 pulls every column to the middle.
  const DisplacementMap pinch = build({.type = 4, .p1 = 1000, .p2 = 0, .p3 = 1000000, .p4 = 1}, 10, 6);
  EXPECT_EQ(at(pinch, 1, 2), 2 * 10 + 5);
  EXPECT_EQ(at(pinch, 8, 3), 3 * 10 + 5);
  // Type 5: rows shift by p4 x cos(rho / p2) ~ 2, columns by p3 x sin(...) = 0.
  const DisplacementMap rings = build({.type = 5, .p1 = 1000000, .p2 = 1000000, .p3 = 0, .p4 = 2}, 10, 8);
  EXPECT_EQ(at(rings, 4, 1), 3 * 10 + 4);
  EXPECT_EQ(at(rings, 4, 5), 5 * 10 + 4);  // row 7 would be the bottom row
  // A zero divisor gives an undefined angle: every pixel keeps its place.
  EXPECT_TRUE(isIdentity(build({.type = 3, .p1 = 2, .p2 = 2, .p3 = 0, .p4 = 5}, 10, 6)));
  EXPECT_TRUE(isIdentity(build({.type = 4, .p1 = 9, .p2 = 9, .p3 = 0, .p4 = 0}, 10, 6)));
  EXPECT_TRUE(isIdentity(build({.type = 5, .p1 = 0, .p2 = 0, .p3 = 3, .p4 = 3}, 10, 6)));
}

TEST(Maps, JitterDrawsTwoNumbersPerPixelInOrder) {
  platform::srand(1);
  const DisplacementMap map = build({.type = 6, .p1 = 1, .p2 = 0}, 6, 6);
  // The same draws by hand: q1 = 2 x 1 x r / 32767 - 1 from the first draw, the second unused
  // (p2 = 0); the column moves by q1.
  uint32_t state = 1;
  const auto draw = [&] {
    state = state * 214013u + 2531011u;
    return static_cast<int32_t>((state >> 16) & 0x7FFF);
  };
  for (int32_t d = 0; d < 36; ++d) {
    const int32_t q1 = 2 * draw() / 32767 - 1;
    draw();
    const int32_t source = d + q1;
    const int32_t expected = source >= 6 && source < 24 ? source : d;
    ASSERT_EQ(map.source[static_cast<size_t>(d)], expected) << d;
  }
}

TEST(Maps, RawShiftPullsTowardTheTopLeft) {
  // v = d + p1, then divided by 3: pixel d takes from d / 3 when 3W <= d < 3W(H - 2).
  const DisplacementMap map = build({.type = 7, .p1 = 0}, 8, 6);
  EXPECT_EQ(map.source[23], 23);
  EXPECT_EQ(map.source[24], 8);
  EXPECT_EQ(map.source[47], 15);
  const DisplacementMap shifted = build({.type = 7, .p1 = 3}, 8, 6);
  EXPECT_EQ(shifted.source[21], 8);  // (21 + 3) / 3
  EXPECT_EQ(shifted.source[20], 20);
}

TEST(Maps, MosaicWithTwoSeedPointsUsesTheFirstOfEachSortedList) {
  // Seed points from a fresh generator on 40 x 30: (0, 16), then (7, 24). With two points the
  // search window ends before the last point of each sorted list, so only (0, 16) is ever a
  // candidate; p4 is the squared distance below which a pixel takes its colour.
  platform::srand(1);
  const DisplacementMap map = build({.type = 8, .p1 = 2, .p2 = 1, .p3 = 1, .p4 = 26}, 40, 30);
  EXPECT_EQ(at(map, 3, 20), 16 * 40);  // 9 + 16 = 25 < 26
  EXPECT_EQ(at(map, 0, 16), 16 * 40);
  EXPECT_EQ(at(map, 4, 20), 20 * 40 + 4);  // 16 + 16 = 32: too far
  EXPECT_EQ(at(map, 7, 24), 24 * 40 + 7);  // the second point itself is never picked
  // Empty windows or no points: the identity.
  platform::srand(1);
  EXPECT_TRUE(isIdentity(build({.type = 8, .p1 = 2, .p2 = 0, .p3 = 0, .p4 = 1000}, 40, 30)));
  EXPECT_TRUE(isIdentity(build({.type = 8, .p1 = 0, .p2 = 5, .p3 = 5, .p4 = 1000}, 40, 30)));
}

TEST(Maps, MosaicOfManyPointsTakesTheNearestCandidate) {
  // Every pixel that takes a seed's colour takes one no farther than the threshold.
  platform::srand(7);
  const DisplacementMap map = build({.type = 8, .p1 = 300, .p2 = 6, .p3 = 6, .p4 = 50}, 64, 48);
  int moved = 0;
  for (int32_t d = 0; d < 64 * 48; ++d) {
    const int32_t s = map.source[static_cast<size_t>(d)];
    if (s == d) continue;
    ++moved;
    const int32_t dx = s % 64 - d % 64, dy = s / 64 - d / 64;
    EXPECT_LT(dx * dx + dy * dy, 50) << d;
  }
  EXPECT_GT(moved, 64 * 48 / 4);
}

TEST(Maps, ChainedRecordLooksUpItsSourceThroughTheBase) {
  // Record 0 (duration 0) takes from two columns right, record 1 from two rows down of that.
  MapJob job;
  job.width = 10;
  job.height = 8;
  job.effects = {{.type = 3, .p1 = 2, .p2 = 0, .p3 = 1000000, .p4 = 1, .duration = 0},
                 {.type = 5, .p1 = 1000000, .p2 = 1000000, .p3 = 0, .p4 = 2, .duration = 50},
                 {.type = 5, .p1 = 1000000, .p2 = 1000000, .p3 = 0, .p4 = 2, .duration = 50}};
  buildMaps(job, NoStop);
  ASSERT_TRUE(job.complete);
  EXPECT_EQ(at(*job.maps[1], 3, 1), 3 * 10 + 5);
  EXPECT_EQ(at(*job.maps[2], 3, 1), 3 * 10 + 3);  // record 1 has a duration: no base
  // Unknown types are the identity, also behind a base.
  job.effects = {{.type = 2, .p1 = 700, .p2 = 800, .duration = 0}, {.type = 42, .duration = 5}};
  buildMaps(job, NoStop);
  EXPECT_TRUE(isIdentity(*job.maps[1]));
}

TEST(Maps, EverySourceKeepsItsNeighboursInsideAtAnySize) {
  for (const auto& [w, h] : {std::pair{1, 1}, {1, 5}, {5, 1}, {2, 3}, {3, 2}, {7, 4}, {13, 9}}) {
    for (int32_t type = 1; type <= 8; ++type) {
      platform::srand(3);
      const DisplacementMap map =
          build({.type = type, .p1 = 5, .p2 = 900, .p3 = 2, .p4 = 40}, w, h);
      for (int32_t d = 0; d < w * h; ++d) {
        const int32_t s = map.source[static_cast<size_t>(d)];
        EXPECT_TRUE(s == d || (s >= w && s <= w * (h - 2)))
            << "type " << type << " " << w << "x" << h << " pixel " << d << " source " << s;
      }
    }
  }
  const std::atomic<bool> stop{true};
  DisplacementMap map;
  EXPECT_FALSE(buildMap({.type = 2, .p2 = 900}, 16, 16, nullptr, map, stop));
}

}  // namespace
}  // namespace orbelle
