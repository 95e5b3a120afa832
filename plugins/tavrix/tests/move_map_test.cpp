/*
 * Tests the move map layer on small scripts and pictures whose results can be worked out by hand.
 * Some tests call SourcePoint or FillZoomMap directly and look at the 16.16 coordinates. Others
 * call prepare, fill the current picture and the maps, run ApplyMoveMap and read the bytes back.
 * The last test drives ComputeMapRows with a stepped clock and compares its result with mapOf,
 * which computes the same map in one go. In these tests a script goes through SetUpMoveScript
 * before SourcePoint is asked for its entries.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "layers/move_map.h"
#include "platform/runtime_random.h"
#include "script/runtime.h"
#include "tavrix_test_support.h"

namespace tavrix {
namespace {

using testing_support::compiled;

constexpr int32_t One = 65536;  // one pixel in 16.16

// A state whose maps and pictures are W x H and whose first map is `script`'s (computed whole).
void prepare(State& state, int32_t width, int32_t height) {
  testing_support::useTestClocks(state);
  state.frame.width = width;
  state.frame.height = height;
  state.maps.width = width;
  state.maps.height = height;
  const size_t size = static_cast<size_t>(width) * height;
  // Until a test assigns its own entries, both maps send each pixel to the top left one.
  state.maps.mapA.assign(size, {0, 0});
  state.maps.mapB.assign(size, {0, 0});
  state.pictures.allocate(width, height);
  std::iota(state.decay.begin(), state.decay.end(), 0);  // no decay unless a test builds it
}

// Entries are appended row by row, so the one for (column, row) sits at row * width + column, the
// layout of maps.mapA and mapB.
MoveMap mapOf(Script& script, int32_t width, int32_t height) {
  SetUpMoveScript(script);
  MoveMap map;
  for (int32_t row = 0; row < height; ++row)
    for (int32_t column = 0; column < width; ++column)
      map.push_back(SourcePoint(script, width, height, column, row));
  return map;
}

// In 640 x 480 column 639 gives 639 / 320 - 1 = 0.996875, so the right edge stays just short of 1.
// With $useAspect the vertical range shrinks by 480 / 640, which puts row 0 at -0.75.
TEST(TavrixMoveMap, ScriptCoordinatesRunFromMinusOneToOne) {
  ScriptSets sets;
  Script& plain = compiled(sets, "(declare move)");
  Script& aspect = compiled(sets, "(declare init (set $useAspect 1)) (declare move)");
  SetUpMoveScript(plain);
  SetUpMoveScript(aspect);
  const struct {
    Script* script;
    int32_t column, row;
    double x, y;
  } cases[] = {
      {&plain, 0, 0, -1, -1},
      {&plain, 639, 479, 0.996875, 479.0 / 240 - 1},
      {&aspect, 0, 0, -1, -0.75},
  };
  for (const auto& c : cases) {
    // The returned entry is dropped: the call is made for the X and Y it leaves in the script's
    // variables.
    SourcePoint(*c.script, 640, 480, c.column, c.row);
    EXPECT_DOUBLE_EQ(quarbel::GetVariable(*c.script->context, "X"), c.x) << c.column << "," << c.row;
    EXPECT_DOUBLE_EQ(quarbel::GetVariable(*c.script->context, "Y"), c.y) << c.column << "," << c.row;
  }
}

// The picture is 40 x 30, so a script coordinate s lands on column (s + 1) * 20: 0.25 gives 25,
// while 5 would give 120 and is held at 39. An axis the script leaves unset keeps the pixel's own
// position, and polar radius 0 is the centre (20, 15).
TEST(TavrixMoveMap, SourcePointsAreLimitedToThePicture) {
  ScriptSets sets;
  const struct {
    const char* script;
    int32_t column, row;
    MapEntry expected;
  } cases[] = {
      {"(declare move (set $srcX 5))", 10, 7, {39 * One, 7 * One}},  // every pixel to column W - 1
      {"(declare move (set $srcX 5))", 0, 29, {39 * One, 29 * One}},
      {"(declare move (set $srcX -3) (set $srcY 9))", 5, 5, {0, 29 * One}},
      {"(declare move (set $srcX (sqrt -1)) (set $srcY (log 0)))", 5, 5, {0, 0}},  // NaN gives 0
      {"(declare move (set $srcX (log 0)))", 5, 5, {0, 5 * One}},
      {"(declare move (set $srcX 0.25))", 3, 3, {25 * One, 3 * One}},
      {"", 12, 21, {12 * One, 21 * One}},  // no move: every pixel keeps its place
      {"(declare init (set $usePolar 1)) (declare move (set $srcRadius 0))", 3, 4, {20 * One, 15 * One}},
  };
  for (const auto& c : cases) {
    Script& script = compiled(sets, c.script);
    SetUpMoveScript(script);
    const MapEntry entry = SourcePoint(script, 40, 30, c.column, c.row);
    EXPECT_EQ(entry.x, c.expected.x) << c.script;
    EXPECT_EQ(entry.y, c.expected.y) << c.script;
  }
}

TEST(TavrixMoveMap, ZoomMapLeavesTheCentreInPlace) {
  // The odd size checks that the centre is rounded down, to (16, 8) in 33 x 17; in 1 x 1 the only
  // entry allowed is (0, 0).
  for (const auto& [width, height] : {std::pair{640, 480}, std::pair{33, 17}, std::pair{1, 1}}) {
    MoveMap map;
    FillZoomMap(map, width, height);
    const MapEntry centre = map[static_cast<size_t>(height / 2) * width + width / 2];
    EXPECT_EQ(centre.x, width / 2 * One) << width << "x" << height;
    EXPECT_EQ(centre.y, height / 2 * One) << width << "x" << height;
    for (const MapEntry& e : map) {
      ASSERT_TRUE(e.x >= 0 && e.x <= (width - 1) * One && e.y >= 0 && e.y <= (height - 1) * One);
    }
  }
  MoveMap map;
  FillZoomMap(map, 640, 480);
  // This is 320 * (65536 - 64500) = 331520, so column 0 reads about 5.06 pixels further in and the
  // picture grows outwards.
  EXPECT_EQ(map[0].x, -320 * 64500 + 320 * One) << "pulled 64500/65536 of the way from the centre";
}

TEST(TavrixMoveMap, DecayTableTakesAtLeastOneAndAtMostFivePercent) {
  DecayTable table;
  platform::srand(7);
  BuildDecayTable(table);
  EXPECT_EQ(table[0], 0);
  for (int i = 1; i < 256; ++i) {
    // Both bounds are whole numbers: 100 may become 95 to 99, 10 must become 9, and 1 must become
    // 0, so no value can stay lit for good.
    EXPECT_LE(table[i], i - 1) << i;
    EXPECT_GE(table[i], static_cast<int>(0.95 * i)) << i;
  }
  EXPECT_GE(table[255], 242);
}

TEST(TavrixMoveMap, AnIdentityMapOnlyFadesThePictureToZero) {
  State state;
  ScriptSets sets;
  prepare(state, 16, 8);
  platform::srand(99);
  BuildDecayTable(state.decay);
  state.maps.mapA = mapOf(compiled(sets, ""), 16, 8);
  uint8_t* picture = state.pictures.current();
  std::fill(picture, picture + 16 * 8, 255);
  picture[5] = 1;
  ApplyMoveMap(state);
  // The result is in the other buffer after ApplyMoveMap, so the pointer taken before the call
  // must be fetched again.
  picture = state.pictures.current();
  EXPECT_EQ(picture[5], 0) << "1 becomes 0 after one frame";
  EXPECT_GE(picture[6], 242);
  EXPECT_LE(picture[6], 254);
  int frames = 1;
  for (int last = picture[6]; last > 0; ++frames) {
    ApplyMoveMap(state);
    ASSERT_LT(state.pictures.current()[6], last) << "every frame takes at least 1";
    last = state.pictures.current()[6];
  }
  // After the first frame the pixel is at most 254 and loses at least 1 per frame, hence at most 1
  // + 254 frames.
  EXPECT_LE(frames, 255);
  const uint8_t* done = state.pictures.current();
  EXPECT_TRUE(std::all_of(done, done + 16 * 8, [](uint8_t v) { return v == 0; }));
}

TEST(TavrixMoveMap, ResamplingIsBilinearInFixedPoint) {
  State state;
  prepare(state, 4, 3);
  uint8_t* picture = state.pictures.current();
  // Row 0 is 0, 100, 0, 100 and row 1 starts with 200. The decay table from prepare changes
  // nothing, so the outputs are the bare interpolated values.
  const uint8_t values[12] = {0, 100, 0, 100, 200, 0, 0, 0, 0, 0, 0, 0};
  std::copy(values, values + 12, picture);
  state.maps.mapA.assign(12, {0, 0});
  state.maps.mapA[0] = {One / 2, 0};          // halfway between 0 and 100
  state.maps.mapA[1] = {3 * One + One / 2, 0};  // last column: the right neighbour is row 1's first pixel
  state.maps.mapA[2] = {0, One / 4};          // a quarter of the way down to 200
  state.maps.mapA[3] = {3 * One, 2 * One + One / 2};  // the row below the last is the zero margin
  ApplyMoveMap(state);
  const uint8_t* out = state.pictures.current();
  EXPECT_EQ(out[0], 50);
  EXPECT_EQ(out[1], 150);
  EXPECT_EQ(out[2], 50);
  EXPECT_EQ(out[3], 0);
}

// Map A reads 60 and map B reads 20 for each pixel. Weight 64 gives (60 * 64 + 20 * 192) / 256 =
// 30. Weight 0 expects map A's 60, not map B's 20.
TEST(TavrixMoveMap, BlendingTwoMapsWeighsMapAByTheBlendWeight) {
  State state;
  prepare(state, 8, 1);
  uint8_t* picture = state.pictures.current();
  for (int i = 0; i < 8; ++i) picture[i] = static_cast<uint8_t>(i * 10);
  state.maps.mapA.assign(8, {6 * One, 0});
  state.maps.mapB.assign(8, {2 * One, 0});
  state.maps.fading = true;
  const std::pair<int32_t, uint8_t> cases[] = {{128, 40}, {64, 30}, {255, 60}, {0, 60}};
  for (const auto& [weight, expected] : cases) {
    state.maps.blendWeight = weight;
    ApplyMoveMap(state);
    EXPECT_EQ(state.pictures.current()[3], expected) << "weight " << weight;
    state.pictures.swap();  // read the same picture again
  }
}

TEST(TavrixMoveMap, ComputingSpreadsOverCallsWithinTheBudget) {
  State state;
  ScriptSets sets;
  prepare(state, 30, 20);
  state.budgetClock = testing_support::steppingBudgetClock;
  testing_support::budgetStep = 1;  // every reading of the clock finds 1 ms more
  Script& script = compiled(sets, "(declare move (set $srcX (* $x 0.5)) (set $srcY (sin $y)))");
  state.maps.computingScript = &script;
  SetUpMoveScript(script);
  int calls = 0, result = 0;
  // 0 means rows are still left, 1 that the map is complete; the finishing call is not counted in
  // calls.
  while ((result = ComputeMapRows(state, 5)) == 0) {
    ++calls;
    ASSERT_LT(calls, 1000);
  }
  EXPECT_EQ(result, 1);
  // A 5 ms budget lets about five readings pass, each after MapClockInterval pixels, give or
  // take the readings at the start of each row.
  EXPECT_GE(calls, 600 / (8 * MapClockInterval));
  EXPECT_LE(calls, 600 / (4 * MapClockInterval));
  // mapOf runs the set-up again, which is harmless here because the script's results depend on $x
  // and $y alone. The finished rows are expected in mapB.
  const MoveMap whole = mapOf(script, 30, 20);
  for (size_t i = 0; i < whole.size(); ++i) {
    ASSERT_EQ(state.maps.mapB[i].x, whole[i].x) << i;
    ASSERT_EQ(state.maps.mapB[i].y, whole[i].y) << i;
  }
  // With no script being computed there is nothing to continue, which is reported as -1 rather
  // than as finished.
  state.maps.computingScript = nullptr;
  EXPECT_EQ(ComputeMapRows(state, 5), -1);
}

}  // namespace
}  // namespace tavrix
