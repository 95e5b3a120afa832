// The figures kelvara-bench prints for a run of frame times.
#include "common/frame_statistics.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<double> oneToN(int n) {
  std::vector<double> ms;
  for (int i = n; i >= 1; --i) ms.push_back(i);  // given out of order: the figures sort
  return ms;
}

TEST(FrameStatistics, PercentileIsTheNearestRank) {
  struct Case {
    int frames;
    double median, percentile99;
  };
  for (const Case& c : {Case{1, 1, 1}, Case{2, 2, 2}, Case{99, 50, 99}, Case{100, 51, 99},
                        Case{101, 51, 100}, Case{150, 76, 149}, Case{1000, 501, 990}}) {
    const auto s = tools::summariseFrames(oneToN(c.frames));
    EXPECT_EQ(s.min, 1) << c.frames;
    EXPECT_EQ(s.median, c.median) << c.frames;
    EXPECT_EQ(s.percentile99, c.percentile99) << c.frames;
    EXPECT_EQ(s.max, c.frames) << c.frames;
  }
}

TEST(FrameStatistics, OneLongFrameInAHundredIsTheMaxNotThePercentile) {
  std::vector<double> ms(200, 10.0);
  ms[17] = 120;
  const auto s = tools::summariseFrames(ms);
  EXPECT_EQ(s.percentile99, 10);
  EXPECT_EQ(s.max, 120);
  EXPECT_EQ(s.overTick, 1);
}

TEST(FrameStatistics, CountsFramesLongerThanTheTick) {
  const auto s = tools::summariseFrames({32.9, 33.0, 33.01, 50, 400, 1});
  EXPECT_EQ(s.overTick, 3);  // a frame of exactly one tick still fits
  EXPECT_EQ(tools::summariseFrames({}).overTick, 0);
  EXPECT_EQ(tools::summariseFrames({}).max, 0);
}

}  // namespace
