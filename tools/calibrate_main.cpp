// kelvara-calibrate: how the engine's spectrum bytes are spread on real recordings. For each
// band of bins (0-4, 5-18, 19-79, 80-255; both channels) it prints the median and the 95th
// percentile of the band's mean per frame (30 frames per second), how often the beat levels
// the plug-ins look for are reached, and per file the level normaliser's measure and gain.
//
// --motion: per plug-in, how much the picture moves with the recording at full level, 20 dB and
// 30 dB quieter (motion = median over frames of the mean absolute difference of the luma of
// consecutive frames), each in a fresh render at 320x180, 30 frames per second.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/offline_renderer.h"
#include "common/plugin_catalog.h"
#include "platform/command_line.h"
#include "engine/clip_source.h"
#include "engine/frame_analyzer.h"
#include "engine/level_normaliser.h"

namespace {

constexpr const char* Program = "kelvara-calibrate";

// Both ends are inclusive: "5-18" is 14 bins, so a mean over two channels divides by 28.
struct Band {
  const char* name;
  int first, last;
};
constexpr Band Bands[] = {{"0-4", 0, 4}, {"5-18", 5, 18}, {"19-79", 19, 79}, {"80-255", 80, 255}};

constexpr double FramesPerSecond = 30;

// Takes a copy, so sorting leaves the caller's values in frame order. The index is cut to a whole
// number: p = 0.95 of 100 values gives 94.05, so element 94; the median of four values is the
// second smallest. p has to lie between 0 and 1.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(p * (values.size() - 1))];
}

// On failure the loader's reason goes to stderr and the caller decides: the spectrum run goes on
// with the next file, the motion run ends with status 2.
bool loadRecording(const std::string& name, std::vector<float>& samples) {
  if (name == "--demo") {
    samples = engine::makeDemoMusic();
    return true;
  }
  std::string error;
  if (engine::loadAudioFile(name, samples, error)) return true;
  std::fprintf(stderr, "%s\n", error.c_str());
  return false;
}

// The sign counts: -20 gives a factor of 0.1, while a positive number would make the samples
// louder. Callers therefore pass the negative of "dB quieter".
std::vector<float> attenuated(const std::vector<float>& samples, double decibels) {
  const float factor = static_cast<float>(std::pow(10.0, decibels / 20.0));
  std::vector<float> quieter(samples);
  for (float& sample : quieter) sample *= factor;
  return quieter;
}

// Pools the frames of all recordings, so a long file weighs more than a short one. Returns 2 when
// not one frame could be analysed.
int spreadOfSpectrum(const std::vector<std::string>& recordings, double attenuation) {
  std::vector<double> bands[4];
  size_t frames = 0, bassBeats = 0, loudBass = 0;
  engine::FrameAnalyzer analyzer;
  const bool normalise = engine::levelNormalisation();
  // Samples per channel between two frames, 1470 if the source rate is 44100. The normaliser is
  // told this step separately because a window's length does not depend on the frame rate.
  const auto frameStep = static_cast<int64_t>(std::llround(engine::SourceSampleRate / FramesPerSecond));
  // Rows wait here because the pooled table, printed before them, is known only after the last
  // file.
  std::vector<std::string> levelLines;
  for (const std::string& name : recordings) {
    std::vector<float> samples;
    if (!loadRecording(name, samples)) continue;
    if (attenuation != 0) samples = attenuated(samples, -attenuation);
    engine::ClipSource clip(std::move(samples));
    engine::LevelNormaliser normaliser;  // one stream per file
    std::vector<double> levels, gains;
    float window[2 * WaveformSamples];
    FrameData frame{};
    for (double ms = 0; ms < clip.durationMs(); ms += 1000.0 / FramesPerSecond) {
      clip.setTime(ms);
      clip.latestSamples(window, WaveformSamples);
      if (normalise) {
        // Has to come before analyse, which reads the same window: the spectrum is then measured
        // with the gain applied. Level and gain are read afterwards, so they belong to this frame.
        normaliser.process(window, WaveformSamples, frameStep);
        levels.push_back(normaliser.levelDb());
        gains.push_back(normaliser.gainDb());
      }
      analyzer.analyse(window, RequireSpectrum, frame);
      for (int b = 0; b < 4; ++b) {
        double sum = 0;
        for (int c = 0; c < 2; ++c)
          for (int bin = Bands[b].first; bin <= Bands[b].last; ++bin) sum += frame.spectrum[c][bin];
        bands[b].push_back(sum / (2.0 * (Bands[b].last - Bands[b].first + 1)));
      }
      const int lowTwo = frame.spectrum[0][0] + frame.spectrum[0][1] + frame.spectrum[1][0] + frame.spectrum[1][1];
      // The bytes are added as int, so the sum can reach 1020 without wrapping. The comparison
      // adds 0 or 1.
      bassBeats += lowTwo >= 307;
      // back() is this frame's mean, pushed in the loop above. Band 0-4 has ten values over both
      // channels, so a sum of 334 is not counted and 335 is.
      loudBass += bands[0].back() > 33.4;
      ++frames;
    }
    if (normalise) {
      char line[512];
      // The temporary path lives until the end of this statement, so its c_str() stays valid
      // during the call.
      std::snprintf(line, sizeof line, "| %s | %.1f | %.1f | %.1f | %.1f |\n",
                    std::filesystem::path(name).filename().c_str(), percentile(levels, 0.5),
                    percentile(levels, 0.95), percentile(gains, 0.5), percentile(gains, 0.95));
      levelLines.push_back(line);
    }
  }
  if (attenuation != 0) std::printf("%.0f dB quieter: ", attenuation);
  std::printf("%zu frames from %zu files, level normalisation %s\n\n| bins | median | 95th percentile |\n|---|---|---|\n",
              frames, recordings.size(), normalise ? "on" : "off");
  for (int b = 0; b < 4; ++b)
    std::printf("| %s | %.1f | %.1f |\n", Bands[b].name, percentile(bands[b], 0.5), percentile(bands[b], 0.95));
  // The lower bound of 1 makes this 0.0 % instead of a division by zero when no frame was read.
  std::printf("\nframes with bins 0-1 of both channels summing to 307 or more: %.1f %%\n", 100.0 * bassBeats / std::max<size_t>(frames, 1));
  std::printf("frames with bins 0-4 averaging above 33.4: %.1f %%\n", 100.0 * loudBass / std::max<size_t>(frames, 1));
  if (!levelLines.empty()) {
    std::printf("\n| file | level median dBFS | level 95th | gain median dB | gain 95th |\n|---|---|---|---|---|\n");
    for (const std::string& line : levelLines) std::fputs(line.c_str(), stdout);
  }
  return frames ? 0 : 2;
}

// BT.601 studio-range luma of a 0x00RRGGBB pixel, as a video encoder stores it.
int luma(uint32_t pixel) {
  const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  // The weights add up to 220 and the 128 rounds to nearest: black gives 0 + 16 = 16, white 56228
  // / 256 = 219, plus 16 = 235.
  return (66 * r + 129 * g + 25 * b + 128) / 256 + 16;
}

// The median over frames of the mean absolute luma difference to the previous frame; -1 when the
// plug-in did not render.
double motionOf(const std::string& plugin, engine::ClipSource& audio, double startMs,
                int frameCount, std::string& error) {
  // motionTable prints this size as fixed text in its heading; change both together.
  constexpr int Width = 320, Height = 180;
  std::vector<int> previous, current(static_cast<size_t>(Width) * Height);
  std::vector<double> differences;
  // startUpFrames stays 0, so the first picture the plug-in draws is already measured, with the
  // audio at startMs.
  const tools::RenderJob job{plugin, &audio, Width, Height, FramesPerSecond, startMs, frameCount};
  const bool rendered = tools::renderOffline(
      job,
      [&](const uint32_t* pixels, int pitch, int, std::string&) {
        // The pixels are valid only until the next frame is asked for, so their luma is kept
        // instead. Source rows are pitch words apart, the copy's rows Width.
        for (int y = 0; y < Height; ++y)
          for (int x = 0; x < Width; ++x)
            current[static_cast<size_t>(y) * Width + x] = luma(pixels[static_cast<size_t>(y) * pitch + x]);
        // The first frame has nothing to compare with: 600 frames give 599 differences, and a
        // single frame gives none, hence a median of 0.
        if (!previous.empty()) {
          int64_t sum = 0;
          for (size_t i = 0; i < current.size(); ++i) sum += std::abs(current[i] - previous[i]);
          differences.push_back(static_cast<double>(sum) / current.size());
        }
        // After the first frame the swap leaves current empty, and it must regain its size because
        // the next frame writes by index. From then on the two buffers just alternate.
        previous.swap(current);
        if (current.empty()) current.resize(previous.size());
        return true;
      },
      error);
  // A mean of absolute differences cannot be negative, so -1 is distinct from the 0 of a still
  // picture.
  return rendered ? percentile(differences, 0.5) : -1;
}

// Returns 2 when the recording cannot be loaded, 1 when at least one plug-in was not measured,
// otherwise 0.
int motionTable(const std::string& recording, double startSeconds, double lengthSeconds,
                const std::vector<std::string>& only) {
  std::vector<float> samples;
  if (!loadRecording(recording, samples)) return 2;
  const int frameCount = static_cast<int>(lengthSeconds * FramesPerSecond);
  const double startMs = startSeconds * 1000.0;
  // Samples hold two channels, hence the division by 2. A start of 20 s and a length of 20 s need
  // 40000 ms; a shorter recording only brings a warning.
  if (startMs + lengthSeconds * 1000.0 > samples.size() / 2 * 1000.0 / engine::SourceSampleRate)
    std::fprintf(stderr, "%s: the recording ends before %.0f s; the rest is silence\n", Program,
                 startSeconds + lengthSeconds);
  // Shared by all plug-ins: the renderer sets the clip's time before each frame, so a position
  // left by one render does not reach the next.
  engine::ClipSource full(samples), minus20(attenuated(samples, -20)), minus30(attenuated(samples, -30));
  std::printf("%s from %.0f s for %.0f s, 320x180, level normalisation %s\n\n",
              std::filesystem::path(recording).filename().c_str(), startSeconds, lengthSeconds,
              engine::levelNormalisation() ? "on" : "off");
  std::printf("| plug-in | full | -20 dB (ratio) | -30 dB (ratio) |\n|---|---|---|---|\n");
  int failures = 0;
  for (const host::PluginFile& plugin : tools::pluginFilesByName(tools::defaultPluginRoot())) {
    if (!only.empty() && std::find(only.begin(), only.end(), plugin.stem) == only.end()) continue;
    std::string error;
    const double atFull = motionOf(plugin.path, full, startMs, frameCount, error);
    // A failure passes -1 along and skips the quieter renders, so testing at30 covers all three
    // and error still holds the first failure's reason.
    const double at20 = atFull < 0 ? -1 : motionOf(plugin.path, minus20, startMs, frameCount, error);
    const double at30 = at20 < 0 ? -1 : motionOf(plugin.path, minus30, startMs, frameCount, error);
    if (at30 < 0) {
      std::printf("| %s | not measured: %s |\n", plugin.stem.c_str(), error.c_str());
      ++failures;
      continue;
    }
    // A plug-in that stands still at full level gets ratio 0 instead of a division by zero; 1.50
    // against 2.00 gives 0.75.
    const auto ratio = [&](double motion) { return atFull > 0 ? motion / atFull : 0.0; };
    std::printf("| %s | %.2f | %.2f (%.2f) | %.2f (%.2f) |\n", plugin.stem.c_str(), atFull, at20,
                ratio(at20), at30, ratio(at30));
    // Shows each row as soon as its three renders are done, also when stdout is a pipe.
    std::fflush(stdout);
  }
  return failures ? 1 : 0;
}

}  // namespace

// Reads all options before measuring, so --no-level also counts when it follows the file name.
// --quieter affects only the spectrum run; --start, --length and --plugin only the motion run.
int main(int argc, char** argv) {
  const char* usage =
      "usage: kelvara-calibrate [--no-level] [--quieter DB] AUDIO-FILE|--demo ...\n"
      "       kelvara-calibrate [--no-level] --motion [--start S] [--length S] [--plugin NAME]... "
      "AUDIO-FILE|--demo";
  bool motion = false;
  double start = 20, length = 20, quieter = 0;
  std::vector<std::string> recordings, plugins;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      std::printf("%s\n", usage);
      return 0;
    }
    const bool takesValue = option == "--start" || option == "--length" || option == "--plugin" ||
                            option == "--quieter";
    // The branches below read argv[++i] unchecked and rely on this test ending the program when
    // the value is absent.
    if (takesValue && i + 1 >= argc) platform::failUsage(Program, option + " needs a value\n" + usage);
    if (option == "--no-level") {
      engine::setLevelNormalisation(false);
    } else if (option == "--motion") {
      motion = true;
    } else if (option == "--start" || option == "--length") {
      // The reference lets both options share one parse; a start of 0 is accepted, a length of 0
      // is not.
      double& value = option == "--start" ? start : length;
      if (!platform::parseNumber(argv[++i], value) || value < 0 || (option == "--length" && value <= 0))
        platform::failUsage(Program, "bad " + option + " \"" + argv[i] + "\"");
    } else if (option == "--quieter") {
      if (!platform::parseNumber(argv[++i], quieter) || quieter < 0 || quieter > 120)
        platform::failUsage(Program, "bad --quieter \"" + std::string(argv[i]) + "\"");
    } else if (option == "--plugin") {
      plugins.push_back(argv[++i]);
    } else if (option.size() > 2 && option.rfind("--", 0) == 0 && option != "--demo") {
      platform::failUsage(Program, "unknown option " + option + "\n" + usage);
    } else {
      // "--demo" lands here too and is recognised by loadRecording. So does a word with a single
      // dash, which is taken as a file name.
      recordings.push_back(option);
    }
  }
  if (recordings.empty()) platform::failUsage(Program, usage);
  if (!motion) return spreadOfSpectrum(recordings, quieter);
  if (recordings.size() != 1) platform::failUsage(Program, "--motion measures one recording");
  return motionTable(recordings[0], start, length, plugins);
}
