/*
 * Checks the trig tables, then runs effects on small pictures and compares the work picture with
 * values worked out by hand. A test lights a few pixels, views them through previousOf as the
 * previous picture and hands the effect a zeroed buffer of width x height cells, because cells the
 * effect skips must still read 0. The last two tests go through applyEffect instead, to compare
 * thread counts and to run the eight effects at 3840 x 2160.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "state.h"
#include "plugin_harness.h"

namespace {

using brellow::PreviousPicture;
using testing_support::Picture;

// The view holds a pointer to the pixels and no copy, so it is good only as long as the picture
// lives.
PreviousPicture previousOf(Picture& picture) {
  return PreviousPicture{picture.pixels(), picture.width(), picture.height(), picture.pitch()};
}

// Cells of a work picture that are not 0, by (x, y).
std::map<std::pair<int, int>, uint32_t> litCells(const std::vector<uint32_t>& work, int width) {
  std::map<std::pair<int, int>, uint32_t> lit;
  // The work picture has no gaps between rows, so cell i sits at (i % width, i / width): in a
  // picture 5 wide, cell 13 is (3, 2). Comparing the whole map also catches cells lit by mistake,
  // not just missing ones.
  for (size_t i = 0; i < work.size(); ++i)
    if (work[i] != 0) lit[{static_cast<int>(i % width), static_cast<int>(i / width)}] = work[i];
  return lit;
}

TEST(BrellowTables, TrigTablesRoundDown) {
  brellow::TrigTables trig;
  brellow::buildTrigTables(trig);
  struct Case {
    int index, sine, cosine;
  };
  // cos(3 pi / 2) is a hair below 0 in doubles, so it rounds down to -1.
  const Case cases[] = {{0, 0, 1024}, {256, 1024, 0}, {512, 0, -1024}, {768, -1024, -1}, {1023, -7, 1023}, {128, 724, 724}};
  // Entry 1023 tells floor from a plain cast: its sine is about -6.28, which floor takes to -7 and
  // a cast to -6.
  for (const Case& c : cases) {
    EXPECT_EQ(trig.SinTable1024[c.index], c.sine) << "sin " << c.index;
    EXPECT_EQ(trig.CosTable1024[c.index], c.cosine) << "cos " << c.index;
  }
}

TEST(BrellowEffects, BlurSpreadsOnePixelIntoACrossOfAllFourBytes) {
  Picture picture(5, 5, 7);
  picture.set(2, 2, 0xC8C8C8C8);  // 200 in every byte, the top byte included
  picture.set(0, 0, 0x00FFFFFF);  // reaches only edge cells, which are never written
  std::vector<uint32_t> work(25, 0);
  brellow::blur(previousOf(picture), work.data());
  const uint32_t blurred = 0x26262626;  // 200 x 19 / 100 = 38
  const std::map<std::pair<int, int>, uint32_t> expected = {
      {{2, 2}, blurred}, {{1, 2}, blurred}, {{3, 2}, blurred}, {{2, 1}, blurred}, {{2, 3}, blurred}};
  // The lit corner must leave no mark: the nearest written cell, (1, 1), touches it only
  // diagonally, and the blur reads a cross.
  EXPECT_EQ(litCells(work, 5), expected);
}

TEST(BrellowEffects, SplitAndBlurMovesTheUpperHalfUpAndTheLowerHalfDown) {
  // 7 x 8: rows 2 and 3 read one row lower, rows 4 and 5 one row higher.
  Picture picture(7, 8);
  picture.set(3, 3, 100);
  std::vector<uint32_t> work(56, 0);
  brellow::splitAndBlur(previousOf(picture), work.data());
  const uint32_t v = 19;  // 100 x 19 / 100
  // Row 2 is centred on row 3, so it finds the pixel at the centre or at either side: three cells.
  // Row 3 is centred on row 4 and finds it just above: one cell. Rows 4 and 5 are centred on rows
  // 3 and 4 and give the same pattern two rows lower.
  const std::map<std::pair<int, int>, uint32_t> expected = {
      {{2, 2}, v}, {{3, 2}, v}, {{4, 2}, v}, {{3, 3}, v},   // the copy moving up
      {{2, 4}, v}, {{3, 4}, v}, {{4, 4}, v}, {{3, 5}, v}};  // the copy moving down
  EXPECT_EQ(litCells(work, 7), expected);
}

TEST(BrellowEffects, RippleSamplesTheScaledPositionAndTreatsTheOutsideAsBlack) {
  brellow::TrigTables trig;
  brellow::buildTrigTables(trig);
  // One map serves the 8 x 8 picture and then the sizes below, larger and smaller, so scales kept
  // from an earlier size would show up as wrong cells.
  brellow::RippleMap map;

  // 8 x 8, cell (0, 0): e = 2896 & 1023 = 848, g = 482 x 16 / 1024 + 143 = 150, so it averages
  // around (1, 1).
  Picture marker(8, 8, 11);
  marker.set(1, 1, 100);
  std::vector<uint32_t> work(64, 0);
  brellow::ripple(previousOf(marker), trig, map, work.data());
  EXPECT_EQ(work[0], 19u) << "100 x 98 / 500";

  struct Case {
    int width, height;
    uint32_t everyCell;  // from a picture of 100 in each byte
  };
  // In the 3 x 3 case, 98 needs five samples inside the picture, and only (1, 1) has four
  // neighbours there, so the nine cells must all sample the centre.
  const Case cases[] = {
      {12, 10, 0x62626262},  // 500 x 98 / 500 = 98 everywhere
      {1, 1, 0x13131313},    // only the cell itself: 19
      {2, 2, 0x3A3A3A3A},    // everything samples (1, 1), two neighbours outside: 300 -> 58
      {3, 3, 0x62626262},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    Picture picture(c.width, c.height, c.width, 0x64646464);
    std::vector<uint32_t> cells(static_cast<size_t>(c.width) * c.height, 0);
    brellow::ripple(previousOf(picture), trig, map, cells.data());  // the map follows the size
    EXPECT_EQ(cells, std::vector<uint32_t>(cells.size(), c.everyCell));
  }
}

TEST(BrellowEffects, ThreadCountDoesNotChangeAnyEffect) {
  // Given 61 rows and three threads, forEachRowBand makes min(3, 61 / 16) = 3 bands, starting at
  // rows 0, 20 and 40. Under 48 rows there would be fewer.
  const int width = 70, height = 61;
  Picture picture(width, height, width + 5);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.set(x, y, static_cast<uint32_t>(x * 2654435761u ^ y * 40503u));
  for (int effect = 1; effect < 8; ++effect) {
    std::vector<uint32_t> single(static_cast<size_t>(width) * height, 0), threaded = single;
    // Some effects step the oscillators, so the two runs need a state each, both starting from the
    // defaults.
    brellow::State one, three;
    brellow::buildTrigTables(one.trig);
    brellow::buildTrigTables(three.trig);
    three.threads = 3;
    brellow::applyEffect(one, effect, previousOf(picture), single.data());
    brellow::applyEffect(three, effect, previousOf(picture), threaded.data());
    EXPECT_EQ(threaded, single) << "effect " << effect;
  }
}

TEST(BrellowEffects, EveryEffectAtTheLargestPictureStaysInside) {
  const int width = 3840, height = 2160, pitch = 3844;
  Picture picture(width, height, pitch);
  for (int y = 0; y < height; y += 7)
    for (int x = 0; x < width; x += 3) picture.set(x, y, 0x00FFFFFF);
  brellow::State state;
  brellow::buildTrigTables(state.trig);
  std::vector<uint32_t> work(static_cast<size_t>(width) * height);
  for (int effect = 0; effect < 8; ++effect) {
    // Without clearing, cells left by an earlier effect would pass for output of the next one.
    std::fill(work.begin(), work.end(), 0u);
    brellow::applyEffect(state, effect, previousOf(picture), work.data());
    EXPECT_TRUE(picture.outsideUntouched()) << "effect " << effect;
    const bool drewSomething = std::any_of(work.begin(), work.end(), [](uint32_t cell) { return cell != 0; });
    EXPECT_EQ(drewSomething, effect != 0) << "effect " << effect;
  }
}

}  // namespace
