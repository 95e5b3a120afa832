#include "drops.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "platform/runtime_random.h"
#include "plugin_harness.h"
#include "state.h"

namespace dunmarra {
namespace {

uint32_t stepped(uint32_t s, uint64_t steps) {
  for (uint64_t k = 0; k < steps; ++k) s = nextGeneratorState(s);
  return s;
}

// Heights that differ cell by cell, so that a drop written to the wrong cell shows.
Grid<int32_t> patterned(int32_t width, int32_t height) {
  Grid<int32_t> g;
  g.reset(width, height);
  for (size_t i = 0; i < g.cells.size(); ++i) g.cells[i] = static_cast<int32_t>(i * 7919 % 1000);
  return g;
}

DropLayout layoutFor(int32_t width, int32_t height, int32_t depth) {
  return {32767 / (width - 10), 32767 / (height - 10), depth};
}

TEST(DunmarraGenerator, JumpsEqualSteps) {
  for (const uint32_t seed : {1u, 77u, 0x80000000u, 0xFFFFFFFFu, 123456789u})
    for (const uint64_t steps : {0ull, 1ull, 2ull, 3ull, 16ull, 17ull, 1000ull, 65537ull})
      EXPECT_EQ(generatorJump(steps)(seed), stepped(seed, steps)) << seed << " " << steps;
  // Far jumps: 2^40 + 5 steps as 2^20 jumps of 2^20 and five more.
  const GeneratorJump mega = generatorJump(uint64_t{1} << 20);
  uint32_t s = 99;
  for (int k = 0; k < (1 << 20); ++k) s = mega(s);
  EXPECT_EQ(generatorJump((uint64_t{1} << 40) + 5)(99), stepped(s, 5));
}

TEST(DunmarraGenerator, StateFoundFromItsOutputsPredictsTheNextOnes) {
  for (const uint32_t seed : {1u, 77u, 0x80000001u, 0xDEADBEEFu, 4000000000u, 12345u}) {
    platform::srand(seed);
    std::array<int32_t, 4> outputs;
    for (int32_t& o : outputs) o = platform::rand();
    const std::optional<uint32_t> state = generatorStateAfter(outputs);
    ASSERT_TRUE(state) << seed;
    EXPECT_EQ(*state, stepped(seed, 4) & 0x7FFFFFFFu) << "bits 0..30 of the true state, seed " << seed;
    uint32_t s = *state;
    for (int k = 0; k < 50; ++k) {
      s = nextGeneratorState(s);
      ASSERT_EQ(generatorOutput(s), platform::rand()) << seed << " draw " << k;
    }
  }
  const std::array<int32_t, 2> two = {5, 6};
  EXPECT_FALSE(generatorStateAfter(two)) << "two outputs leave many states";
  const std::array<int32_t, 4> impossible = {0, 0, 0, 0};
  EXPECT_FALSE(generatorStateAfter(impossible)) << "no state gives four zeros in a row";
}

// The marked drops against the drops one by one: the same heights and the same generator state
// after, for either vector code, any thread count, counts that leave part of a round of lanes,
// and pictures where many positions fall past the edges.
TEST(DunmarraDrops, MarkedDropsEqualDropsOneByOne) {
  struct Case {
    int32_t width, height;
    int64_t count;
  };
  const Case cases[] = {{11, 11, 1},      {40, 30, 7},         {40, 30, 8},        {40, 30, 9},
                        {641, 357, 1000}, {641, 357, 300001},  {1920, 11, 70000},  {13, 1500, 70003},
                        {1920, 1080, 15}, {1920, 1080, 2500007}, {33000, 12, 200}, {3840, 2160, 131075}};
  std::vector<DropLanes> lanes = {DropLanes::Best, DropLanes::Sse2};
  if (__builtin_cpu_supports("avx2")) lanes.push_back(DropLanes::Avx2);
  for (const Case& c : cases) {
    const DropLayout layout = layoutFor(c.width, c.height, -31237);
    if (layout.columnsPerStep == 0 || layout.rowsPerStep == 0) continue;
    Grid<int32_t> expected = patterned(c.width, c.height);
    const uint32_t seed = static_cast<uint32_t>(c.count * 2654435761u);
    const uint32_t expectedState = dropOneByOne(expected, layout, c.count, seed);
    for (const DropLanes lane : lanes)
      for (const int threads : {1, 2, 3}) {
        Grid<int32_t> marked = patterned(c.width, c.height);
        EXPECT_EQ(dropMarked(marked, layout, c.count, seed, threads, lane), expectedState)
            << c.width << "x" << c.height << " count " << c.count << " threads " << threads;
        ASSERT_TRUE(marked.cells == expected.cells)
            << c.width << "x" << c.height << " count " << c.count << " threads " << threads
            << " lanes " << static_cast<int>(lane);
      }
  }
  Grid<int32_t> untouched = patterned(40, 30);
  EXPECT_EQ(dropMarked(untouched, layoutFor(40, 30, -5), 0, 42, 2), 42u);
  EXPECT_TRUE(untouched.cells == patterned(40, 30).cells);
}

// A loud frame at 1920 x 1080 goes the marked way: its drops and the generator after it are
// those of the plain sequence from the thread's state.
TEST(DunmarraDrops, LoudFrameMatchesThePlainSequence) {
  FrameData loud = testing_support::silentFrame();
  std::memset(loud.spectrum, 200, sizeof loud.spectrum);  // S = 98000
  for (const bool toneDown : {false, true}) {
    const int64_t n = dropCount(1920, 1080, 98000, toneDown);
    ASSERT_GT(n, 1000000);
    const uint32_t seed = toneDown ? 31337u : 0x9E3779B9u;
    Grid<int32_t> expected = patterned(1920, 1080);
    const int32_t depth = toneDown ? -12250 : -24500;
    const uint32_t after = dropOneByOne(expected, layoutFor(1920, 1080, depth), n, seed);
    platform::srand(seed);
    Grid<int32_t> height = patterned(1920, 1080);
    dropRandomly(height, loud, toneDown, 2);
    EXPECT_TRUE(height.cells == expected.cells) << "ToneDown " << toneDown;
    EXPECT_EQ(platform::rand(), generatorOutput(nextGeneratorState(after)));
  }
}

}  // namespace
}  // namespace dunmarra
