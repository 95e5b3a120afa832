// Time of one scene frame (after the title), median and worst over 2000 frames, at 1920 x 1080
// and 3840 x 2160. kelvara-bench runs faster than the system clock that ends Zandor's title, so
// its figure mixes title and scene frames; this one holds only scene frames. Run it by hand in a
// Release build: build/zandor_scene_timing
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "state.h"

int main() {
  for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
    auto state = std::make_unique<zandor::State>();
    zandor::initialiseState(*state);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    const zandor::Frame frame{pixels.data(), width, height, width};
    FrameData data{};
    zandor::renderFrame(*state, frame, data, 1000);  // the clock starts here
    std::vector<double> times;
    for (int i = 0; i < 2000; ++i) {
      for (int s = 0; s < WaveformSamples; ++s) data.waveform[0][s] = static_cast<int8_t>(100 * std::sin(i * 0.1 + s * 0.05));
      for (int b = 0; b < SpectrumBins; ++b) data.spectrum[0][b] = data.spectrum[1][b] = static_cast<uint8_t>((i * 7 + b * 3) % 200);
      const auto start = std::chrono::steady_clock::now();
      zandor::renderFrame(*state, frame, data, 1005 + i / 30);  // 30 frames a second
      times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%dx%d scene frames: median %.3f ms, worst %.3f ms\n", width, height, times[times.size() / 2], times.back());
  }
}
