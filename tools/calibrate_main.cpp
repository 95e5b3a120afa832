// kelvara-calibrate: how the engine's spectrum bytes are spread on real recordings. For each
// band of bins (0-4, 5-18, 19-79, 80-255; both channels) it prints the median and the 95th
// percentile of the band's mean per frame (30 frames per second), and how often the beat levels
// the plug-ins look for are reached.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "engine/clip_source.h"
#include "engine/frame_analyzer.h"

namespace {

struct Band {
  const char* name;
  int first, last;
};
constexpr Band Bands[] = {{"0-4", 0, 4}, {"5-18", 5, 18}, {"19-79", 19, 79}, {"80-255", 80, 255}};

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(p * (values.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) platform::failUsage("kelvara-calibrate", "usage: kelvara-calibrate AUDIO-FILE|--demo ...");
  std::vector<double> bands[4];
  size_t frames = 0, bassBeats = 0, loudBass = 0;
  engine::FrameAnalyzer analyzer;
  for (int i = 1; i < argc; ++i) {
    std::vector<float> samples;
    std::string error;
    if (std::string(argv[i]) == "--demo") {
      samples = engine::makeDemoMusic();
    } else if (!engine::loadAudioFile(argv[i], samples, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      continue;
    }
    engine::ClipSource clip(std::move(samples));
    float window[2 * WaveformSamples];
    FrameData frame{};
    for (double ms = 0; ms < clip.durationMs(); ms += 1000.0 / 30) {
      clip.setTime(ms);
      clip.latestSamples(window, WaveformSamples);
      analyzer.analyse(window, RequireSpectrum, frame);
      for (int b = 0; b < 4; ++b) {
        double sum = 0;
        for (int c = 0; c < 2; ++c)
          for (int bin = Bands[b].first; bin <= Bands[b].last; ++bin) sum += frame.spectrum[c][bin];
        bands[b].push_back(sum / (2.0 * (Bands[b].last - Bands[b].first + 1)));
      }
      const int lowTwo = frame.spectrum[0][0] + frame.spectrum[0][1] + frame.spectrum[1][0] + frame.spectrum[1][1];
      bassBeats += lowTwo >= 307;
      loudBass += bands[0].back() > 33.4;
      ++frames;
    }
  }
  std::printf("%zu frames from %d files\n\n| bins | median | 95th percentile |\n|---|---|---|\n", frames, argc - 1);
  for (int b = 0; b < 4; ++b)
    std::printf("| %s | %.1f | %.1f |\n", Bands[b].name, percentile(bands[b], 0.5), percentile(bands[b], 0.95));
  std::printf("\nframes with bins 0-1 of both channels summing to 307 or more: %.1f %%\n", 100.0 * bassBeats / std::max<size_t>(frames, 1));
  std::printf("frames with bins 0-4 averaging above 33.4: %.1f %%\n", 100.0 * loudBass / std::max<size_t>(frames, 1));
  return 0;
}
