// kelvara-bench: time per frame of every plug-in (or the ones named) at one picture size, from
// the demo music, and the engine's own cost per frame measured apart. Each plug-in runs in a
// process of its own (runner::PluginRunner): one that crashes or hangs gets a line saying so and
// the table goes on.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "common/frame_statistics.h"
#include "common/offline_renderer.h"
#include "common/plugin_catalog.h"
#include "engine/after_effect.h"
#include "engine/audio_source.h"
#include "engine/bass_sfx.h"
#include "engine/clip_source.h"
#include "engine/frame_analyzer.h"
#include "engine/level_normaliser.h"
#include "platform/clocks.h"
#include "plugin_runner.h"

namespace {

const char* const Program = "kelvara-bench";
constexpr double DemoStartMs = 8000;  // where the drums play

void printRow(const std::string& name, const tools::FrameStatistics& s) {
  std::printf("| %-28s | %8.2f | %8.2f | %8.2f | %8.2f | %8d | %8.1f |\n", name.c_str(), s.min,
              s.median, s.percentile99, s.max, s.overTick, s.median > 0 ? 1000.0 / s.median : 0.0);
}

// Renders `job` with the plug-in in a process of its own and keeps the time inside the plug-in's
// render of each frame: `firstMs` the very first (it loads the settings, initialises the plug-in
// and builds what it makes once; a start-up frame when there are any), `times` every frame after
// the start-up. False with the reason when the plug-in does not start, crashes, or takes too long
// for a frame.
bool measurePlugin(const tools::RenderJob& job, std::vector<double>& times, double& firstMs,
                   std::string& error) {
  const bool ok = tools::renderOffline(
      job, {}, error,
      [&](int done, double pluginMs) {
        if (done == 1) firstMs = pluginMs;
        else if (done > job.startUpFrames) times.push_back(pluginMs);
      });
  if (!ok) error = "not measured: " + error;
  return ok;
}

// A destination like a window surface: kept between frames, written by the copy of each frame.
class SurfaceSink : public engine::PixelSink {
 public:
  uint32_t* beginFrame(int width, int height, int* pitch) override {
    pixels_.resize(static_cast<size_t>(width) * height);
    *pitch = width;
    return pixels_.data();
  }
  void endFrame() override {}

 private:
  std::vector<uint32_t> pixels_;
};

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One frame through the runner as a program shows it (audio, render, copy to the destination),
// in ms; the plug-in may have been dropped on the way.
double timeFrame(runner::PluginRunner& plugin, engine::PixelSink& sink, uint32_t channel) {
  const auto start = std::chrono::steady_clock::now();
  plugin.requestFrame(channel);
  while (plugin.running() && !plugin.collectFrame(&sink, 100)) {
  }
  return millisecondsSince(start);
}

// What running the plug-in in a process of its own adds to a frame, as the saver shows frames:
// the same frame path with the plug-in in this process and in its own process, frame after
// frame, at one picture size.
int measureIsolation(const std::vector<std::string>& plugins, engine::ClipSource& audio,
                     int width, int height, int frames) {
  constexpr uint32_t Channel = 0x4B454C01;
  engine::registerChannel(Channel, &audio);
  std::printf("| %-28s | %12s | %12s | %12s |\n", "plug-in (median ms/frame)", "in process",
              "own process", "added");
  int failures = 0;
  for (const auto& path : plugins) {
    const std::string name = std::filesystem::path(path).filename().string();
    SurfaceSink sink;
    std::string error;
    // Its own process first: the copy of this process it starts holds no plug-in yet.
    auto own = runner::startPlugin(runner::Placement::OwnProcess, path, width, height, error);
    auto here = own ? runner::startPlugin(runner::Placement::ThisProcess, path, width, height, error)
                    : nullptr;
    if (!here) {
      std::printf("| %-28s | not measured: %s\n", name.c_str(), error.c_str());
      ++failures;
      continue;
    }
    std::vector<double> inProcess, ownProcess;
    // Taken in turns, so that both see the same machine load; the first frames start the plug-in.
    // Its own process draws each frame first: a frame that crashes it or hangs is not drawn here.
    for (int i = -3; i < frames; ++i) {
      audio.setTime(DemoStartMs + i * 1000.0 / 30);
      const double b = timeFrame(*own, sink, Channel);
      if (!own->running()) break;
      const double a = timeFrame(*here, sink, Channel);
      if (i >= 0) {
        inProcess.push_back(a);
        ownProcess.push_back(b);
      }
    }
    if (!own->running()) {
      std::printf("| %-28s | not measured: %s\n", name.c_str(), own->dropReason().c_str());
      ++failures;
      continue;
    }
    const double a = tools::summariseFrames(inProcess).median, b = tools::summariseFrames(ownProcess).median;
    std::printf("| %-28s | %12.3f | %12.3f | %12.3f |\n", name.c_str(), a, b, b - a);
  }
  engine::registerChannel(Channel, nullptr);
  return failures ? 1 : 0;
}

// Frame data with the FFT, the after-effect and the copy to a destination, without a plug-in.
tools::FrameStatistics measureEngine(engine::ClipSource& audio, int width, int height, int frames) {
  engine::FrameAnalyzer analyzer;
  engine::LevelNormaliser normaliser;
  const auto frameStep = static_cast<int64_t>(engine::SourceSampleRate / 30);
  std::vector<uint32_t> picture(static_cast<size_t>(width) * height, 0x00808080);
  std::vector<uint32_t> destination(picture.size());
  std::vector<double> times;
  float samples[2 * WaveformSamples];
  FrameData frame{};
  for (int i = 0; i < frames; ++i) {
    const auto start = std::chrono::steady_clock::now();
    audio.setTime(DemoStartMs + i * 1000.0 / 30);
    audio.latestSamples(samples, WaveformSamples);
    if (engine::levelNormalisation()) normaliser.process(samples, WaveformSamples, frameStep);
    analyzer.analyse(samples, RequireWaveform | RequireSpectrum, frame);
    engine::presentPicture(picture.data(), width, destination.data(), width, width, height, true);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return tools::summariseFrames(times);
}

}  // namespace

int main(int argc, char** argv) {
  int width = 1920, height = 1080;
  double frames = 200;
  bool isolationCost = false;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      std::printf("usage: kelvara-bench [--size WxH] [--frames N] [--isolation] [--no-level] [plug-in ...]\n"
                  "  --isolation  what running each plug-in in a process of its own adds per frame\n"
                  "  --no-level   the audio as it is: quiet music is not raised to the calibrated level\n");
      return 0;
    }
    if (option == "--isolation") {
      isolationCost = true;
      continue;
    }
    if (option == "--no-level") {
      engine::setLevelNormalisation(false);
      continue;
    }
    if (option == "--size" && i + 1 < argc) {
      if (!platform::parseSize(argv[++i], width, height)) platform::failUsage(Program, "bad size");
    } else if (option == "--frames" && i + 1 < argc) {
      if (!platform::parseNumber(argv[++i], frames) || frames < 1) platform::failUsage(Program, "bad frame count");
    } else {
      names.push_back(option);
    }
  }
  std::vector<std::string> plugins;
  const std::string root = tools::defaultPluginRoot();
  if (names.empty()) {
    for (const auto& file : tools::pluginFilesByName(root)) plugins.push_back(file.path);
  }
  for (const auto& name : names) {
    // A file named by path is measured whatever it holds; a bad one gets its line in the table.
    if (name.find('/') != std::string::npos) {
      plugins.push_back(std::filesystem::absolute(name).string());
      continue;
    }
    std::string error;
    const std::string path = tools::resolvePlugin(name, root, error);
    if (path.empty()) platform::failUsage(Program, error);
    plugins.push_back(path);
  }

  // The demo music played over and over, so that long runs never fall into silence.
  const auto music = engine::makeDemoMusic();
  std::vector<float> repeated;
  const double neededSeconds = DemoStartMs / 1000 + frames / 30.0 + 1;
  while (repeated.size() < neededSeconds * 2 * engine::SourceSampleRate)
    repeated.insert(repeated.end(), music.begin(), music.end());
  engine::ClipSource audio(std::move(repeated));
  std::printf("%dx%d, %d frames each, demo music from %.0f s", width, height,
              static_cast<int>(frames), DemoStartMs / 1000);
  if (!isolationCost) std::printf(", measured after %.0f s of start-up", tools::StartUpSeconds);
  std::printf("\n\n");
  if (isolationCost) return measureIsolation(plugins, audio, width, height, static_cast<int>(frames));
  // Motion follows the video's time as in a render, but a plug-in's budget of counter time runs
  // out within a frame as it does live: what is measured is what a viewer sees. The plug-ins'
  // processes start with this setting.
  platform::letCounterRunWithinFrames(true);
  // Each plug-in's first frame (settings, start-up tables) has a row of its own below its figures.
  std::printf("| %-28s | %8s | %8s | %8s | %8s | %8s | %8s |\n", "plug-in", "min ms", "median",
              "99th pct", "max ms", "> 33 ms", "fps");
  std::printf("|%s|", std::string(30, '-').c_str());
  for (int column = 0; column < 6; ++column) std::printf("%s|", std::string(10, '-').c_str());
  std::printf("\n");
  int failures = 0;
  for (const auto& path : plugins) {
    std::vector<double> times;
    double firstMs = -1;
    // Measured after the start-up, as a viewer sees the plug-in (Zandor's scene, not its title).
    tools::RenderJob job{path, &audio, width, height, 30, DemoStartMs, static_cast<int>(frames),
                         tools::startUpFramesAt(30)};
    std::string error;
    const std::string name = std::filesystem::path(path).filename().string();
    if (!measurePlugin(job, times, firstMs, error) || times.empty()) {
      if (error.empty()) error = "not measured: no frame";
      std::printf("| %-28s | %s\n", name.c_str(), error.c_str());
      ++failures;
      continue;
    }
    printRow(name, tools::summariseFrames(times));
    std::printf("| %-28s | %8.2f |\n", (name + " first frame").c_str(), firstMs);
  }
  printRow("(engine: audio, after-effect, copy)", measureEngine(audio, width, height, static_cast<int>(frames)));
  return failures ? 1 : 0;
}
