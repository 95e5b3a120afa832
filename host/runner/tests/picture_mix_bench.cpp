// The cross-fade's mix alone, at 1920x1080 and 3840x2160, beside a plain copy of one picture
// (what showing one plug-in's frame costs): kelvara-mix-bench [frames, default 200].
// Prints the median and the slowest frame of each, in ms.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "picture_mix.h"

namespace {

struct Figures {
  double medianMs, slowestMs;
};

// Calls work with the indexes 0 to frames - 1 and times each call on its own. frames must be at
// least 1: both figures are read from the sorted vector, which would otherwise be empty.
Figures timeFrames(int frames, const std::function<void(int frame)>& work) {
  std::vector<double> ms;
  for (int frame = 0; frame < frames; ++frame) {
    const auto started = std::chrono::steady_clock::now();
    work(frame);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
  }
  std::sort(ms.begin(), ms.end());
  // For an even count this is the upper of the two middle values: with 200 frames, element 100 of
  // 0 to 199.
  return {ms[ms.size() / 2], ms.back()};
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is not a number; max lifts that, and negative counts, to the one
  // run timeFrames needs.
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  std::printf("%-11s %-6s %12s %12s\n", "size", "step", "median ms", "slowest ms");
  for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
    const size_t pixels = static_cast<size_t>(width) * height;
    std::vector<uint32_t> from(pixels), onto(pixels), to(pixels);
    // Seeded afresh for each size with a fixed value, so every run mixes the same pictures.
    std::mt19937 random(1);
    for (size_t i = 0; i < pixels; ++i) {
      from[i] = random() & 0x00FFFFFFu;
      onto[i] = random() & 0x00FFFFFFu;
    }
    const Figures mix = timeFrames(frames, [&](int frame) {
      // The weight climbs by one each frame from 0 to 256, both ends included, then starts over;
      // the default 200 frames end at 199.
      runner::mixPictures(from.data(), width, onto.data(), width, to.data(), width, width, height,
                          frame % 257);
    });
    const Figures copy = timeFrames(frames, [&](int) {
      std::memcpy(to.data(), from.data(), pixels * sizeof(uint32_t));
    });
    std::printf("%4dx%-6d %-6s %12.2f %12.2f\n", width, height, "mix", mix.medianMs, mix.slowestMs);
    std::printf("%4dx%-6d %-6s %12.2f %12.2f\n", width, height, "copy", copy.medianMs, copy.slowestMs);
  }
  return 0;
}
