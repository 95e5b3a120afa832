#pragma once
// Spreads the rows of a picture over the machine's cores. Each band of rows is worked by one
// thread and the call returns when all are done, so a picture comes out the same for any count.
#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace brellow {

// Calls work(firstRow, endRow) on up to `threads` threads for bands that together cover rows
// 0 .. rows - 1. Bands have at least 16 rows: smaller ones are not worth a thread.
template <typename Work>
void forEachRowBand(int rows, int threads, const Work& work) {
  const int bands = std::max(1, std::min(threads, rows / 16));
  std::vector<std::thread> helpers;
  for (int band = 1; band < bands; ++band) {
    const int first = static_cast<int>(static_cast<long long>(rows) * band / bands);
    const int end = static_cast<int>(static_cast<long long>(rows) * (band + 1) / bands);
    try {
      helpers.emplace_back([&work, first, end] { work(first, end); });
    } catch (const std::system_error&) {
      work(first, end);  // no thread to be had: do that band here
    }
  }
  work(0, static_cast<int>(static_cast<long long>(rows) / bands));
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace brellow
