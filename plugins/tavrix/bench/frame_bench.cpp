// Timing of Tavrix's costly steps in a Release build, in wall time and in this thread's CPU time
// (what one core spends, whatever else the machine runs):
//   1. a new move map from the built-in default script at the 5 ms budget: frames until ready;
//   2. whole frames (map applied, palette shown, script overlay up) once a map is in use, with
//      the map computation of the next script included and left out;
//   3. one resampling through the zoom map, held and cross-fading, on one core: plain code and
//      the path this processor takes (least CPU time of 10).
// Usage: tavrix_frame_bench [WIDTHxHEIGHT] [frames]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "layers/resample.h"
#include "platform/runtime_random.h"
#include "state.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

FrameData demoFrame(int index) {
  FrameData frame{};
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < WaveformSamples; ++i) {
      frame.waveform[c][i] = static_cast<int8_t>(((i * (7 + index % 5) + index * 13) % 200) - 100);
    }
  }
  return frame;
}

void measureMapReadiness(int width, int height) {
  tavrix::State state;
  state.scripts.fill("/nonexistent");  // the built-in scripts only
  state.frame.width = width;
  state.frame.height = height;
  state.maps.width = width;
  state.maps.height = height;
  state.maps.mapB.assign(static_cast<size_t>(width) * height, {0, 0});
  platform::srand(1);
  tavrix::Script* script = state.scripts.list(tavrix::ScriptKind::Move).front();
  state.maps.computingScript = script;
  tavrix::SetUpMoveScript(*script);
  int frames = 0;
  const auto start = Clock::now();
  const double cpuStart = cpuMilliseconds();
  while (tavrix::ComputeMapRows(state, 5) == 0) ++frames;
  const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  std::printf("default move map %dx%d at 5 ms per frame: ready after %d frames (%.0f ms wall, "
              "%.0f ms CPU, %.1f ns CPU per pixel)\n",
              width, height, frames + 1, wall, cpuMilliseconds() - cpuStart,
              (cpuMilliseconds() - cpuStart) * 1e6 / (static_cast<double>(width) * height));
}

void measureFrames(int width, int height, int count, bool computing) {
  tavrix::State state;
  state.settings.disableTitleScreen = true;
  state.scripts.fill("/nonexistent");
  platform::srand(1);
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  // Past the first hold: a map is in use and the next one computes (or, held, nothing does).
  for (int i = 0; i < 3; ++i) {
    FrameData frame = demoFrame(i);
    tavrix::renderFrame(state, pixels.data(), width, height, width, frame);
  }
  tavrix::ClickOverlay(state);
  std::vector<double> wall, cpu;
  for (int i = 0; i < count; ++i) {
    if (!computing) state.maps.rowsDone = state.maps.height;  // the next map is complete: hold
    if (state.overlayCounter < 2) tavrix::ClickOverlay(state);
    FrameData frame = demoFrame(i);
    const auto start = Clock::now();
    const double cpuStart = cpuMilliseconds();
    tavrix::renderFrame(state, pixels.data(), width, height, width, frame);
    cpu.push_back(cpuMilliseconds() - cpuStart);
    wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::printf("frame %dx%d, %s: median %.2f ms wall, %.2f ms CPU of this thread (%d frames, %d threads)\n",
              width, height, computing ? "next map computing (5 ms budget)" : "map held, nothing computing",
              median(wall), median(cpu), count, state.threads);
}

void measureResampling(int width, int height) {
  tavrix::IndexBuffers pictures;
  pictures.allocate(width, height);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) pictures.current()[i] = static_cast<uint8_t>(i * 37);
  tavrix::MoveMap mapA, mapB;
  tavrix::FillZoomMap(mapA, width, height);
  mapB = mapA;
  for (auto& entry : mapB) entry.x = entry.x / 2;
  tavrix::DecayTable decay{};
  tavrix::BuildDecayTable(decay);
  std::vector<uint8_t> to(static_cast<size_t>(width) * height);
  for (const bool blend : {false, true}) {
    tavrix::ResampleSource source;
    source.mapA = mapA.data();
    source.mapB = mapB.data();
    source.blend = blend;
    source.weightA = 100;
    source.decay = &decay;
    source.from = pictures.current();
    source.width = width;
    source.height = height;
    const auto least = [&](auto resample) {
      double best = 1e9;
      for (int run = 0; run < 10; ++run) {
        const double start = cpuMilliseconds();
        resample(source, to.data(), 0, height);
        best = std::min(best, cpuMilliseconds() - start);
      }
      return best;
    };
    std::printf("resampling %dx%d%s on one core: plain %.2f ms CPU, %s path %.2f ms CPU\n", width,
                height, blend ? ", two maps cross-fading" : "", least(tavrix::ResampleRowsPlain),
                tavrix::ResampleHasVectorPath(width, height) ? "vector" : "plain",
                least(tavrix::ResampleRows));
  }
}

}  // namespace

int main(int argc, char** argv) {
  int width = 1920, height = 1080, frames = 300;
  if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) {
    std::fprintf(stderr, "usage: tavrix_frame_bench [WIDTHxHEIGHT] [frames]\n");
    return 2;
  }
  if (argc > 2) frames = std::max(1, std::atoi(argv[2]));
  measureMapReadiness(width, height);
  measureFrames(width, height, frames, false);
  measureFrames(width, height, frames, true);
  measureResampling(width, height);
  return 0;
}
