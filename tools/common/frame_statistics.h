// Figures of a run of frame times (ms): what kelvara-bench prints for each plug-in.
#pragma once

#include <vector>

namespace tools {

// A frame that takes longer than the saver's render tick is a visible stutter.
constexpr double TickMs = 33;

struct FrameStatistics {
  double min = 0, median = 0, percentile99 = 0, max = 0;
  int overTick = 0;  // frames longer than TickMs
};

// The figures of `frameMs` (empty: all zero). The median is the upper middle value; the 99th
// percentile is the nearest-rank one: the smallest time that at least 99 % of frames reach.
FrameStatistics summariseFrames(std::vector<double> frameMs);

}  // namespace tools
