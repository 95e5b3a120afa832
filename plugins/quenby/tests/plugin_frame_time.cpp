// Median time per frame of one plug-in file: plugin_frame_time <plug-in file> [width height frames]
// Renders changing audio (a sine whose level and spectrum rise and fall) into one kept picture,
// the way the engine does, and prints the median of the render calls in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "plugin_harness.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <plug-in file> [width height frames]\n", argv[0]);
    return 2;
  }
  const int width = argc > 3 ? std::atoi(argv[2]) : 1920;
  const int height = argc > 3 ? std::atoi(argv[3]) : 1080;
  const int frames = argc > 4 ? std::atoi(argv[4]) : 200;

  testing_support::PluginLibrary library(argv[1]);
  PluginDescriptor& plugin = library.descriptor();
  plugin.loadSettings("/nonexistent/settings.ini");  // every key at its default
  plugin.initialise();
  testing_support::Picture picture(width, height);

  std::vector<double> milliseconds;
  for (int frame = 0; frame < frames; ++frame) {
    const int level = 20 + (frame * 7) % 100;
    FrameData data = testing_support::sineFrame(static_cast<uint32_t>(frame * 33),
                                                1 + frame % 9, level, static_cast<uint8_t>(level * 2));
    for (int bin = 0; bin < SpectrumBins; ++bin) data.spectrum[0][bin] = static_cast<uint8_t>((bin * frame) & 0xFF);
    const auto start = std::chrono::steady_clock::now();
    picture.render(plugin, data);
    const auto end = std::chrono::steady_clock::now();
    milliseconds.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(milliseconds.begin(), milliseconds.end());
  std::printf("%s %dx%d frames %d median %.2f ms (min %.2f, max %.2f)\n", argv[1], width, height,
              frames, milliseconds[milliseconds.size() / 2], milliseconds.front(),
              milliseconds.back());
  return 0;
}
