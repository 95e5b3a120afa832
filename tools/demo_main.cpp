// kelvara-demo: every plug-in of the build tree for a few seconds of the demo music, one after
// the other, into a video, and a contact sheet with one frame of each plug-in.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/command_line.h"
#include "common/image_file.h"
#include "common/offline_renderer.h"
#include "common/plugin_catalog.h"
#include "common/video_pipe.h"
#include "engine/clip_source.h"

namespace fs = std::filesystem;

namespace {

const char* const Program = "kelvara-demo";
constexpr int Width = 640, Height = 360, Fps = 30;
constexpr int SheetColumns = 4, ThumbWidth = Width / 2, ThumbHeight = Height / 2;

// Each plug-in shows the demo music from a different bar, skipping the quiet opening.
double segmentStartMs(size_t index, double seconds) {
  const double usable = engine::DemoMusicSeconds - 4.0 - seconds;
  return (4.0 + std::fmod(index * seconds, usable)) * 1000.0;
}

void pasteThumbnail(std::vector<uint32_t>& sheet, int sheetWidth, size_t index,
                    const uint32_t* pixels) {
  const int left = static_cast<int>(index % SheetColumns) * ThumbWidth;
  const int top = static_cast<int>(index / SheetColumns) * ThumbHeight;
  for (int y = 0; y < ThumbHeight; ++y)
    for (int x = 0; x < ThumbWidth; ++x)
      sheet[static_cast<size_t>(top + y) * sheetWidth + left + x] = pixels[(2 * y) * Width + 2 * x];
}

}  // namespace

int main(int argc, char** argv) {
  std::string outFolder = "out";
  double seconds = 4;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--out") outFolder = argv[i + 1];
    else if (option == "--seconds" && tools::parseNumber(argv[i + 1], seconds) && seconds > 0 && seconds <= 20) {}
    else tools::failUsage(Program, "usage: kelvara-demo [--out FOLDER] [--seconds S]");
  }
  outFolder = fs::absolute(outFolder).string();
  fs::create_directories(outFolder);
  const auto plugins = tools::findPluginFiles(tools::defaultPluginRoot());
  if (plugins.empty()) tools::failUsage(Program, "no plug-ins under " + tools::defaultPluginRoot());

  engine::ClipSource audio(engine::makeDemoMusic());
  const int framesEach = static_cast<int>(seconds * Fps);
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
  if (!engine::writeWavFile(wav, soundtrack.data(), static_cast<int64_t>(soundtrack.size() / 2), error) ||
      !video.open(videoPath, Width, Height, Fps, wav, error)) {
    fs::remove(wav);
    tools::failUsage(Program, error);
  }

  const int rows = static_cast<int>((plugins.size() + SheetColumns - 1) / SheetColumns);
  const int sheetWidth = SheetColumns * ThumbWidth;
  std::vector<uint32_t> sheet(static_cast<size_t>(sheetWidth) * rows * ThumbHeight, 0);
  tools::ProgressBar bar(static_cast<int>(plugins.size()) * framesEach);
  int done = 0;
  std::vector<std::string> failed;
  for (size_t i = 0; i < plugins.size(); ++i) {
    tools::RenderJob job{plugins[i].path, &audio, Width, Height, Fps, segmentStartMs(i, seconds), framesEach};
    int written = 0;
    const bool ok = tools::renderOffline(job, [&](const uint32_t* pixels, int pitch, int index, std::string& why) {
      if (index == framesEach - 1) pasteThumbnail(sheet, sheetWidth, i, pixels);
      ++written;
      return video.writeFrame(pixels, pitch, why);
    }, error, [&](int n) { bar.update(done + n); });
    done += framesEach;
    if (!ok) {
      // Keep the video in step with its soundtrack: a plug-in that does not load shows black.
      failed.push_back(plugins[i].stem + ": " + error);
      std::vector<uint32_t> black(static_cast<size_t>(Width) * Height, 0);
      for (; written < framesEach; ++written)
        if (!video.writeFrame(black.data(), Width, error)) tools::failUsage(Program, error);
    }
  }
  bar.finish();
  const bool videoOk = video.finish(error);
  fs::remove(wav);
  if (!videoOk) tools::failUsage(Program, error);
  const std::string sheetPath = outFolder + "/contact-sheet.png";
  if (!tools::writePng(sheetPath, sheet.data(), sheetWidth, rows * ThumbHeight, sheetWidth, error))
    tools::failUsage(Program, error);

  std::printf("%s: wrote %s (%zu plug-ins, %.0f s each) and %s\n", Program, videoPath.c_str(),
              plugins.size(), seconds, sheetPath.c_str());
  for (size_t i = 0; i < plugins.size(); ++i)
    std::printf("  %zu. %s\n", i + 1, plugins[i].stem.c_str());
  for (const auto& failure : failed) std::printf("  not rendered: %s\n", failure.c_str());
  return failed.empty() ? 0 : 1;
}
