#pragma once
// Spreads the rows of a picture over threads. Each band of rows is worked by one thread and the
// call returns when all are done, so a picture comes out the same for any thread count.
#include <sched.h>

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

// The processors this process may run on, at least 1: the machine's count unless the process
// is held to fewer (taskset, a container's cpuset), where more threads than processors only
// wait for each other.
inline int processorCount() {
  static const int count = [] {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) return CPU_COUNT(&allowed);
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  }();
  return count;
}

// Calls work(firstRow, endRow) for bands that together cover rows 0 .. rows - 1, on up to
// `threads` threads (the calling thread works the first band). Bands have at least
// `minimumRows` rows: smaller ones are not worth a thread. A band for which no thread can be had
// is worked on the calling thread.
template <typename Work>
void forEachRowBand(int rows, int threads, int minimumRows, const Work& work) {
  const int bands = std::max(1, std::min(threads, rows / std::max(1, minimumRows)));
  const auto bandStart = [&](int band) {
    return static_cast<int>(static_cast<long long>(rows) * band / bands);
  };
  std::vector<std::thread> helpers;
  for (int band = 1; band < bands; ++band) {
    const int first = bandStart(band), end = bandStart(band + 1);
    try {
      helpers.emplace_back([&work, first, end] { work(first, end); });
    } catch (const std::system_error&) {
      work(first, end);
    }
  }
  work(0, bandStart(1));
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace platform
