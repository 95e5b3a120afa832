// Median milliseconds per frame of each Brellow effect at one picture size (default 1920x1080),
// through the whole frame as render does it: effect, copy back and traces. Runs on one thread and
// counts that thread's processor time, so that other work on the machine does not inflate it.
//   brellow_effect_timing [width height [frames per effect]]
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "state.h"
#include "plugin_harness.h"

namespace {
double threadMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
  const int width = argc > 2 ? std::atoi(argv[1]) : 1920;
  const int height = argc > 2 ? std::atoi(argv[2]) : 1080;
  const int frames = argc > 3 ? std::atoi(argv[3]) : 100;
  brellow::State state;
  brellow::buildTrigTables(state.trig);
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0x00406080);
  std::vector<double> all;
  std::printf("%dx%d, %d frames per effect, processor ms of one thread\n", width, height, frames);
  for (int effect = 0; effect < 8; ++effect) {
    // Frames effect x 250 + 1 .. + frames of the cycle.
    state.frameCounter = effect * brellow::FramesPerEffect;
    std::vector<double> times;
    for (int frame = 0; frame < frames; ++frame) {
      const FrameData audio = testing_support::sineFrame(frame * 33, 2 + frame % 7, 100, 0);
      const double start = threadMilliseconds();
      brellow::renderFrame(state, pixels.data(), width, height, width, audio);
      times.push_back(threadMilliseconds() - start);
    }
    all.insert(all.end(), times.begin(), times.end());
    std::sort(times.begin(), times.end());
    std::printf("effect %d: median %.2f ms (min %.2f)\n", effect, times[times.size() / 2], times.front());
  }
  std::sort(all.begin(), all.end());
  std::printf("all effects: median %.2f ms\n", all[all.size() / 2]);
}
