// kelvara-demo: every plug-in of the build tree for a few seconds of the demo music, one after
// the other, into a video, and a contact sheet with one frame of each plug-in. The plug-ins'
// names are written over the sheet's panels and over the first second of each video segment.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/command_line.h"
#include "common/image_file.h"
#include "platform/name_label.h"
#include "common/offline_renderer.h"
#include "common/plugin_catalog.h"
#include "common/video_pipe.h"
#include "engine/clip_source.h"

namespace fs = std::filesystem;

namespace {

const char* const Program = "kelvara-demo";
constexpr int Width = 640, Height = 360, Fps = 30;
constexpr int ThumbWidth = Width / 2, ThumbHeight = Height / 2;
// Character heights in pixels of the names on the sheet's panels and on the video.
constexpr int SheetNamePixels = 15, VideoNamePixels = 22;

// Each plug-in shows the demo music from a different bar, skipping the quiet opening. Its start-up
// (tools::StartUpSeconds, not in the video) plays the music just before its segment.
double segmentStartMs(size_t index, double seconds) {
  constexpr double Opening = 4.0 + tools::StartUpSeconds;
  const double usable = engine::DemoMusicSeconds - Opening - seconds;
  return (Opening + std::fmod(index * seconds, usable)) * 1000.0;
}

// Panels of ThumbWidth x ThumbHeight in a grid, with a dark gutter around and between them.
struct ContactSheet {
  static constexpr int Gutter = 6;
  static constexpr uint32_t Background = 0x1A1A1A;
  int columns, rows, width, height;
  std::vector<uint32_t> pixels;

  explicit ContactSheet(size_t panels)
      // Up to four columns, as few as keep the grid near square: 5 panels give 3 + 2.
      : columns(std::clamp(static_cast<int>(std::ceil(std::sqrt(static_cast<double>(panels)))), 1, 4)),
        rows(static_cast<int>((panels + columns - 1) / columns)),
        width(columns * (ThumbWidth + Gutter) + Gutter),
        height(rows * (ThumbHeight + Gutter) + Gutter),
        pixels(static_cast<size_t>(width) * height, Background) {}

  uint32_t* panel(size_t index) {
    const int left = Gutter + static_cast<int>(index % columns) * (ThumbWidth + Gutter);
    const int top = Gutter + static_cast<int>(index / columns) * (ThumbHeight + Gutter);
    return pixels.data() + static_cast<size_t>(top) * width + left;
  }

  // A frame at half size, each thumbnail pixel the mean of a 2 x 2 block of frame pixels.
  void paste(size_t index, const uint32_t* frame, int pitch) {
    uint32_t* out = panel(index);
    for (int y = 0; y < ThumbHeight; ++y)
      for (int x = 0; x < ThumbWidth; ++x) {
        const uint32_t* block = frame + static_cast<size_t>(2 * y) * pitch + 2 * x;
        const uint32_t quad[4] = {block[0], block[1], block[pitch], block[pitch + 1]};
        uint32_t mean = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
          uint32_t sum = 2;  // rounds to nearest
          for (uint32_t p : quad) sum += (p >> shift) & 0xFF;
          mean |= (sum / 4) << shift;
        }
        out[static_cast<size_t>(y) * width + x] = mean;
      }
  }

  void clearPanel(size_t index) {
    uint32_t* out = panel(index);
    for (int y = 0; y < ThumbHeight; ++y)
      std::fill_n(out + static_cast<size_t>(y) * width, ThumbWidth, 0u);
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string outFolder = "out";
  double seconds = 4;
  const char* const usage = "usage: kelvara-demo [--out FOLDER] [--seconds S]";
  for (int i = 1; i < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      std::printf("%s\n"
                  "exit status: 0 every plug-in rendered; 1 both files written, each plug-in that failed\n"
                  "black in them and named in a \"not rendered\" line on stderr; 2 a bad option, no\n"
                  "plug-ins or no ffmpeg\n", usage);
      return 0;
    }
    // Every option takes a value: a word left without one is a mistake, not something to skip.
    if (i + 1 == argc) platform::failUsage(Program, usage);
    if (option == "--out") outFolder = argv[i + 1];
    else if (option == "--seconds" && platform::parseNumber(argv[i + 1], seconds) && seconds > 0 && seconds <= 20) {}
    else platform::failUsage(Program, usage);
  }
  outFolder = fs::absolute(outFolder).string();
  fs::create_directories(outFolder);
  const auto plugins = tools::pluginFilesByName(tools::defaultPluginRoot());
  if (plugins.empty()) platform::failUsage(Program, "no plug-ins under " + tools::defaultPluginRoot());

  engine::ClipSource audio(engine::makeDemoMusic());
  const int framesEach = static_cast<int>(seconds * Fps);
  // Each plug-in is shown after its start-up (Zandor's scene, not only its title).
  const int startUpFrames = tools::startUpFramesAt(Fps);
  const int64_t samplesEach = static_cast<int64_t>(seconds * engine::SourceSampleRate);

  // The soundtrack: the segments of the demo music that the plug-ins show, in order.
  std::vector<float> soundtrack;
  for (size_t i = 0; i < plugins.size(); ++i) {
    const int64_t first = static_cast<int64_t>(segmentStartMs(i, seconds) * engine::SourceSampleRate / 1000);
    soundtrack.insert(soundtrack.end(), audio.samples().begin() + 2 * first,
                      audio.samples().begin() + 2 * (first + samplesEach));
  }
  const std::string wav = (fs::temp_directory_path() / ("kelvara-demo-" + std::to_string(getpid()) + ".wav")).string();
  const std::string videoPath = outFolder + "/kelvara-demo.mp4";
  std::string error;
  tools::VideoPipe video;
  // Nothing half-written stays: the unfinished video and the sound file go.
  const auto fail = [&](const std::string& why) {
    video.cancel();
    fs::remove(wav);
    platform::failUsage(Program, why);
  };
  if (!engine::writeWavFile(wav, soundtrack.data(), static_cast<int64_t>(soundtrack.size() / 2), error) ||
      !video.open(videoPath, Width, Height, Fps, wav, error))
    fail(error);

  ContactSheet sheet(plugins.size());
  const platform::text::NameLabel sheetLabel(SheetNamePixels), videoLabel(VideoNamePixels);
  // The first second of each segment carries the plug-in's name, written over a copy of the frame
  // so that the plug-in's own picture is left as it drew it.
  std::vector<uint32_t> labelled(static_cast<size_t>(Width) * Height);
  const auto writeFrame = [&](const uint32_t* pixels, int pitch, int index, const std::string& name,
                              std::string& why) {
    if (index >= Fps) return video.writeFrame(pixels, pitch, why);
    for (int y = 0; y < Height; ++y)
      std::copy_n(pixels + static_cast<size_t>(y) * pitch, Width, labelled.data() + static_cast<size_t>(y) * Width);
    videoLabel.draw(labelled.data(), Width, Height, Width, name);
    return video.writeFrame(labelled.data(), Width, why);
  };

  tools::ProgressBar bar(static_cast<int>(plugins.size()) * (startUpFrames + framesEach));
  int done = 0;
  std::vector<std::string> names, failed;
  for (size_t i = 0; i < plugins.size(); ++i) {
    std::string ignored;  // a plug-in that does not load is reported by the render below
    std::string name = tools::displayName(plugins[i].path, ignored);
    if (name.empty()) name = plugins[i].stem;
    names.push_back(name);
    sheet.clearPanel(i);
    tools::RenderJob job{plugins[i].path, &audio, Width, Height, Fps, segmentStartMs(i, seconds),
                         framesEach, startUpFrames};
    int written = 0;
    bool videoWritten = true;
    const bool ok = tools::renderOffline(job, [&](const uint32_t* pixels, int pitch, int index, std::string& why) {
      if (index == framesEach - 1) sheet.paste(i, pixels, pitch);
      videoWritten = writeFrame(pixels, pitch, index, name, why);
      written += videoWritten;
      return videoWritten;
    }, error, [&](int n, double) { bar.update(done + n); });
    done += startUpFrames + framesEach;
    if (!videoWritten) fail(error);
    if (!ok) {
      // Keep the video in step with its soundtrack: a plug-in that does not load, or is dropped
      // (a crash, an abort, a frame over the time limit), shows black from there on.
      failed.push_back(plugins[i].stem + " (" + name + "): " + error);
      const std::vector<uint32_t> black(static_cast<size_t>(Width) * Height, 0);
      for (; written < framesEach; ++written)
        if (!writeFrame(black.data(), Width, written, name, error)) fail(error);
    }
    sheetLabel.draw(sheet.panel(i), ThumbWidth, ThumbHeight, sheet.width, name);
  }
  bar.finish();
  if (!video.finish(error)) fail(error);
  fs::remove(wav);
  const std::string sheetPath = outFolder + "/contact-sheet.png";
  if (!tools::writePng(sheetPath, sheet.pixels.data(), sheet.width, sheet.height, sheet.width, error))
    platform::failUsage(Program, error);

  std::printf("%s: wrote %s (%zu plug-ins, %.0f s each) and %s\n", Program, videoPath.c_str(),
              plugins.size(), seconds, sheetPath.c_str());
  for (size_t i = 0; i < plugins.size(); ++i)
    std::printf("  %zu. %s (%s)\n", i + 1, names[i].c_str(), plugins[i].stem.c_str());
  // Both files are whole; a plug-in that failed is black in them, said in one line each.
  for (const auto& failure : failed) std::fprintf(stderr, "%s: not rendered: %s\n", Program, failure.c_str());
  return failed.empty() ? 0 : 1;
}
