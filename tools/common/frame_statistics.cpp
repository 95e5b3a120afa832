#include "frame_statistics.h"

#include <algorithm>

namespace tools {

FrameStatistics summariseFrames(std::vector<double> frameMs) {
  FrameStatistics s;
  if (frameMs.empty()) return s;
  std::sort(frameMs.begin(), frameMs.end());
  const size_t n = frameMs.size();
  s.min = frameMs.front();
  s.median = frameMs[n / 2];
  // Nearest rank: ceil(0.99 n), counted from 1; integer arithmetic keeps 100 frames at rank 99.
  const size_t rank = (99 * n + 99) / 100;
  s.percentile99 = frameMs[rank - 1];
  s.max = frameMs.back();
  s.overTick = static_cast<int>(std::count_if(frameMs.begin(), frameMs.end(),
                                              [](double ms) { return ms > TickMs; }));
  return s;
}

}  // namespace tools
