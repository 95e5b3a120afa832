// Time to build one map of each type (with the parameters our presets use, and type 8 at its
// limits) at a picture size: wall time and the processor time of all threads (on a busy machine
// the second says more). Run by hand in a Release build: build/tests/orbelle_map_timing [WxH]
#include <time.h>

#include <chrono>
#include <cstdio>

#include "maps.h"
#include "platform/runtime_random.h"
#include "state.h"

int main(int argc, char** argv) {
  int width = 1920, height = 1080;
  if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) {
    std::fprintf(stderr, "usage: orbelle_map_timing [WIDTHxHEIGHT]\n");
    return 2;
  }
  struct Case {
    const char* what;
    orbelle::Effect effect;
  };
  const Case cases[] = {
      {"1 offset by halves", {1, 2, 0, 2, 0, -2, 40, 1}},
      {"2 turn and zoom", {2, 1, 25, 975, 0, 0, 40, 1}},
      {"3 waves", {3, 1, 2, 1, 40, 70, 40, 1}},
      {"4 radial ripple", {4, 1, 15, 15, 40, 40, 40, 1}},
      {"5 ring ripple", {5, 1, 10, 10, 2, 2, 40, 1}},
      {"6 jitter", {6, 3, 3, 3, 0, 0, 40, 1}},
      {"7 raw shift", {7, 1, 0, 0, 0, 0, 40, 1}},
      {"8 mosaic 900 points, windows 14", {8, 2, 900, 14, 14, 2500, 40, 1}},
      {"8 mosaic 2500 points, windows 8", {8, 3, 2500, 8, 8, 900, 40, 1}},
      {"8 mosaic at the limits (65536, 64)", {8, 1, 65536, 64, 64, 1 << 30, 40, 1}},
  };
  const std::atomic<bool> noStop{false};
  const auto processorMs = [] {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
  };
  std::printf("%dx%d\n| %-36s | %11s | %11s |\n", width, height, "map type", "wall", "processor");
  for (const Case& c : cases) {
    platform::srand(1);
    orbelle::DisplacementMap map;
    const auto start = std::chrono::steady_clock::now();
    const double startProcessor = processorMs();
    orbelle::buildMap(c.effect, width, height, nullptr, map, noStop);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("| %-36s | %8.1f ms | %8.1f ms |\n", c.what, ms, processorMs() - startProcessor);
  }

  // The per-frame effect through a turning zoom, averaged over 50 frames.
  orbelle::BufferFigureEngine engine;
  std::vector<uint32_t> picture(static_cast<size_t>(width) * height, 0x406080);
  engine.effects.push_back({orbelle::Effect{2, 1, 25, 975, 0, 0, 40, 1000}, nullptr});
  engine.width = width;
  engine.height = height;
  engine.RebuildMaps();
  engine.bufferA.assign(picture.size(), 0);
  engine.pixels = picture.data();
  engine.pitch = width;
  constexpr int Frames = 50;
  const auto start = std::chrono::steady_clock::now();
  const double startProcessor = processorMs();
  for (int frame = 0; frame < Frames; ++frame) engine.ApplyEffect();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("| %-36s | %8.2f ms | %8.2f ms |\n", "ApplyEffect, per frame", ms / Frames,
              (processorMs() - startProcessor) / Frames);
  return 0;
}
