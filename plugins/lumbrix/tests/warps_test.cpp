#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>

#include "state.h"

namespace lumbrix {

std::ostream& operator<<(std::ostream& out, const WarpCoefficients& w) {
  return out << "{dPr " << w.dPr << ", dPc " << w.dPc << ", dQr " << w.dQr << ", dQc " << w.dQc
             << ", P0 " << w.P0 << ", Q0 " << w.Q0 << "}";
}

namespace {

constexpr WarpCoefficients Identity{65536, 0, 0, 65536, 0, 0};

int cell(int row, int column) { return row * 256 + column; }

TEST(LumbrixWarps, ScheduleSwirlSpinWobbleEvery1000Frames) {
  const std::pair<uint32_t, Warp> cases[] = {
      {0, Warp::Swirl},    {299, Warp::Swirl},  {300, Warp::Spin},   {599, Warp::Spin},
      {600, Warp::Wobble}, {999, Warp::Wobble}, {1000, Warp::Swirl}, {1300, Warp::Spin},
      {1600, Warp::Wobble}, {4294967295u, Warp::Swirl}};  // 2^32 - 1 = 295 mod 1000
  for (const auto& [frame, warp] : cases) EXPECT_EQ(warpForFrame(frame), warp) << "frame " << frame;
}

TEST(LumbrixWarps, CoefficientsWorkedOutByHand) {
  Parameters parameters;
  parameters.p[0] = 0.75f;
  parameters.p[1] = 0.5f;
  parameters.p[4] = 0.25f;
  const double t = 30864 * 0.04;  // tick count 30864 ms
  // From the formulas in double precision (spin's z rounded to float).
  EXPECT_EQ(warpCoefficients(Warp::Swirl, t, parameters),
            (WarpCoefficients{42822, -53926, 54745, 42822, 9847454, -4091796}));
  EXPECT_EQ(warpCoefficients(Warp::Spin, t, parameters),
            (WarpCoefficients{54949, -5125, 5125, 54949, 2169691, 817150}));
  EXPECT_EQ(warpCoefficients(Warp::Wobble, t, parameters),
            (WarpCoefficients{64042, -31636, 36412, 62560, 5277350, -3508173}));
  // At t = 0 with a silent lowest band the spin neither turns, scales nor moves.
  parameters.p[0] = 0.0f;
  EXPECT_EQ(warpCoefficients(Warp::Spin, 0.0, parameters), Identity);
}

TEST(LumbrixWarps, TheMiddleCellComesFromNearTheMiddle) {
  Parameters parameters;
  parameters.p[4] = 1.0f;  // the widest wander: 7 cells for the spin, 25 for the wobble
  const std::pair<Warp, int> reach[] = {{Warp::Swirl, 4}, {Warp::Spin, 7}, {Warp::Wobble, 25}};
  for (const auto& [warp, cells] : reach) {
    for (double t = 0; t < 5000; t += 37.3) {
      const WarpCoefficients w = warpCoefficients(warp, t, parameters);
      const int64_t row = (int64_t{w.P0} + 128 * int64_t{w.dPr} + 128 * int64_t{w.dPc}) >> 16;
      const int64_t column = (int64_t{w.Q0} + 128 * int64_t{w.dQr} + 128 * int64_t{w.dQc}) >> 16;
      ASSERT_LE(std::abs(row - 128), cells) << "warp " << int(warp) << " at t " << t;
      ASSERT_LE(std::abs(column - 128), cells) << "warp " << int(warp) << " at t " << t;
    }
  }
}

TEST(LumbrixWarps, BlurAndFadeReachAcrossRowEndsAndTheFieldEnd) {
  auto from = std::make_unique<Field>();
  auto to = std::make_unique<Field>();
  from->fill(0);
  (*from)[cell(10, 10)] = 8000;
  (*from)[cell(20, 255)] = 8000;
  (*from)[cell(255, 255)] = 8000;
  applyWarp(Identity, *from, *to);
  // Centre: 4 x 8000 / 8 = 4000, less an eighth: 3500. A neighbour: 1000 - 125 = 875.
  EXPECT_EQ((*to)[cell(10, 10)], 3500);
  for (const int neighbour : {cell(9, 10), cell(11, 10), cell(10, 9), cell(10, 11)})
    EXPECT_EQ((*to)[neighbour], 875);
  EXPECT_EQ((*to)[cell(10, 12)], 0);
  // Past the end of row 20 is the first cell of row 21, not of row 20.
  EXPECT_EQ((*to)[cell(21, 0)], 875);
  EXPECT_EQ((*to)[cell(20, 0)], 0);
  // Past the last cell of the field is cell 0; below the last row is row 0.
  EXPECT_EQ((*to)[cell(0, 0)], 875);
  EXPECT_EQ((*to)[cell(0, 255)], 875);
  // The largest values do not overflow: 8 x 65535 / 8 = 65535, less an eighth.
  from->fill(65535);
  applyWarp(Identity, *from, *to);
  EXPECT_EQ((*to)[cell(7, 7)], 65535 - 8191);
}

TEST(LumbrixWarps, AccumulatorStartsMoveTheFieldAndWrap) {
  auto from = std::make_unique<Field>();
  auto to = std::make_unique<Field>();
  from->fill(0);
  (*from)[cell(10, 1)] = 8000;
  (*from)[cell(200, 254)] = 8000;
  // Source row = destination row + 5, source column = destination column - 3.
  WarpCoefficients shifted = Identity;
  shifted.P0 = 5 << 16;
  shifted.Q0 = -3 << 16;
  applyWarp(shifted, *from, *to);
  EXPECT_EQ((*to)[cell(5, 4)], 3500);
  EXPECT_EQ((*to)[cell(5, 3)], 875);  // reads (10, 0), left of the bright cell
  EXPECT_EQ((*to)[cell(5, 2)], 0);    // reads (10, 255)
  // Destination column 1 reads column -2, that is 254.
  EXPECT_EQ((*to)[cell(195, 1)], 3500);
}

// The accumulators step by addition; each destination must read the cell that the products
// P0 + R dPr + C dPc and Q0 + R dQr + C dQc name.
TEST(LumbrixWarps, SteppedAccumulatorsMatchTheProducts) {
  auto from = std::make_unique<Field>();
  auto to = std::make_unique<Field>();
  uint32_t seed = 7;
  for (uint16_t& value : *from) value = static_cast<uint16_t>((seed = seed * 1103515245u + 12345u) >> 16);
  const auto at = [&from](int64_t i) -> uint32_t { return (*from)[static_cast<size_t>(i & 0xFFFF)]; };
  Parameters parameters;
  parameters.p[1] = 0.3f;
  parameters.p[4] = 0.6f;
  for (const Warp warp : {Warp::Swirl, Warp::Spin, Warp::Wobble}) {
    for (const double t : {0.0, 517.25, 123456.78}) {
      const WarpCoefficients w = warpCoefficients(warp, t, parameters);
      applyWarp(w, *from, *to);
      for (int64_t R = 0; R < 256; ++R) {
        for (int64_t C = 0; C < 256; ++C) {
          const int64_t row = ((w.P0 + R * w.dPr + C * w.dPc) >> 16) & 255;
          const int64_t column = ((w.Q0 + R * w.dQr + C * w.dQc) >> 16) & 255;
          const int64_t i = row * 256 + column;
          const uint32_t v = (at(i - 256) + at(i + 256) + at(i - 1) + at(i + 1) + 4 * at(i)) >> 3;
          ASSERT_EQ((*to)[static_cast<size_t>(R * 256 + C)], v - (v >> 3))
              << "warp " << int(warp) << " t " << t << " at " << R << "," << C << " " << w;
        }
      }
    }
  }
}

}  // namespace
}  // namespace lumbrix
