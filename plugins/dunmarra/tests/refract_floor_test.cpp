#include <gtest/gtest.h>

#include <vector>

#include "plugin_harness.h"
#include "state.h"

namespace dunmarra {
namespace {

// A surface of every kind of slope: ripples, steep steps and heights at both limits.
Grid<int32_t> roughSurface(int32_t width, int32_t height, uint32_t seed) {
  Grid<int32_t> g;
  g.reset(width, height);
  for (int32_t& cell : g.cells) {
    seed = seed * 1103515245u + 12345u;
    const uint32_t pick = seed >> 28;
    const int32_t ripple = static_cast<int32_t>(seed >> 8 & 0x3FF) - 512;
    cell = pick == 0 ? HeightLimit : pick == 1 ? -HeightLimit : pick == 2 ? ripple * 3000 : ripple;
  }
  return g;
}

// The floor through the vector code against the plain per-pixel refraction, at sizes from 1 x 1
// up, with a row pitch beyond the width, a waveform drawn across and any thread count.
TEST(DunmarraRefraction, VectorCodeDrawsThePlainPicture) {
  std::vector<RefractLanes> lanes = {RefractLanes::Best, RefractLanes::Plain, RefractLanes::Sse2};
  if (__builtin_cpu_supports("avx2")) lanes.push_back(RefractLanes::Avx2);
  ShadeTable shade{};
  buildShadeTable(shade);
  const FrameData wave = testing_support::sineFrame(0, 2.5, 120, 0);
  for (const auto& [W, H] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{3, 3}, std::pair{9, 5}, std::pair{10, 4},
                             std::pair{17, 40}, std::pair{641, 357}, std::pair{1920, 67}}) {
    Floor floor;
    floor.resize(W, H);
    floor.drawWaveform(wave);
    for (const uint32_t seed : {1u, 2u}) {
      Grid<int32_t> surface = roughSurface(W, H, seed);
      if (seed == 2)  // gentle water: mostly shade rows near the middle, samples near their pixel
        for (int32_t& cell : surface.cells) cell %= 40;
      const int32_t pitch = W + 5;
      testing_support::Picture plain(W, H, pitch, 0x11111111);
      refract(surface, floor, FloorColours, shade, plain.pixels(), pitch);
      for (const RefractLanes lane : lanes)
        for (const int threads : {1, 3}) {
          testing_support::Picture fast(W, H, pitch, 0x22222222);
          refractFloor(surface, floor, shade, fast.pixels(), pitch, threads, lane);
          ASSERT_EQ(fast.visible(), plain.visible())
              << W << "x" << H << " seed " << seed << " lanes " << static_cast<int>(lane) << " threads " << threads;
          EXPECT_TRUE(fast.outsideUntouched()) << W << "x" << H;
        }
    }
  }
}


// The wave step and the refraction in one pass against the two after each other, plainly: the
// same surface and picture for any band layout, including bands of a single row's neighbours.
TEST(DunmarraRefraction, OnePassStepsAndDrawsAsTheTwoPasses) {
  std::vector<RefractLanes> lanes = {RefractLanes::Best, RefractLanes::Plain, RefractLanes::Sse2};
  if (__builtin_cpu_supports("avx2")) lanes.push_back(RefractLanes::Avx2);
  ShadeTable shade{};
  buildShadeTable(shade);
  const FrameData wave = testing_support::sineFrame(0, 1.5, 90, 0);
  for (const auto& [W, H] : {std::pair{2, 9}, std::pair{3, 3}, std::pair{9, 4}, std::pair{40, 64}, std::pair{33, 97},
                             std::pair{641, 357}}) {
    Floor floor;
    floor.resize(W, H);
    floor.drawWaveform(wave);
    Grid<int32_t> before = roughSurface(W, H, 5), older = roughSurface(W, H, 6);
    for (int32_t& cell : older.cells) cell /= 2;  // within the limits: the step's sum stays in range
    for (int32_t& cell : before.cells) cell /= 2;
    Grid<int32_t> expectedSurface = before;
    const int32_t pitch = W + 3;
    testing_support::Picture expected(W, H, pitch, 0x33333333);
    waveStep(expectedSurface, older);
    refract(expectedSurface, floor, FloorColours, shade, expected.pixels(), pitch);
    for (const RefractLanes lane : lanes)
      for (const int threads : {1, 2, 3, 8}) {
        Grid<int32_t> surface = before;
        testing_support::Picture picture(W, H, pitch, 0x44444444);
        stepAndRefract(surface, older, floor, shade, picture.pixels(), pitch, threads, lane);
        ASSERT_EQ(surface.cells, expectedSurface.cells) << W << "x" << H << " threads " << threads;
        ASSERT_EQ(picture.visible(), expected.visible())
            << W << "x" << H << " lanes " << static_cast<int>(lane) << " threads " << threads;
        EXPECT_TRUE(picture.outsideUntouched()) << W << "x" << H;
      }
  }
}

}  // namespace
}  // namespace dunmarra
