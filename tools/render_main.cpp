// kelvara-render: renders a plug-in from an audio file (or the demo music) to PNG frames or to a
// video with the audio.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "common/command_line.h"
#include "common/image_file.h"
#include "common/offline_renderer.h"
#include "common/plugin_catalog.h"
#include "common/video_pipe.h"
#include "engine/bass_sfx.h"
#include "engine/clip_source.h"

namespace fs = std::filesystem;
using tools::failUsage;

namespace {

const char* const Program = "kelvara-render";

void printUsage() {
  std::printf(
      "usage: kelvara-render --plugin NAME --out PATH [options]\n"
      "  --plugin NAME   plug-in file, file name without extension, or display name\n"
      "  --audio FILE    audio file (WAV, FLAC, OGG, MP3); default: the built-in demo music\n"
      "  --size WxH      picture size (default 1280x720)\n"
      "  --fps N         frames per second (default 30)\n"
      "  --start S       start in the audio, seconds (default 0)\n"
      "  --length S      seconds to render (default: to the end of the audio)\n"
      "  --out PATH      a video file (.mp4, .mkv, .mov) or a folder for PNG frames\n");
}

bool isVideoPath(const std::string& path) {
  const std::string extension = fs::path(path).extension().string();
  return extension == ".mp4" || extension == ".mkv" || extension == ".mov";
}

}  // namespace

int main(int argc, char** argv) {
  std::string plugin, audioPath, out, size = "1280x720";
  double fps = 30, start = 0, length = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      printUsage();
      return 0;
    }
    if (i + 1 >= argc) failUsage(Program, "option " + option + " needs a value (see --help)");
    const std::string value = argv[++i];
    if (option == "--plugin") plugin = value;
    else if (option == "--audio") audioPath = value;
    else if (option == "--out") out = value;
    else if (option == "--size") size = value;
    else if (option == "--fps" && tools::parseNumber(value, fps) && fps > 0 && fps <= 240) {}
    else if (option == "--start" && tools::parseNumber(value, start) && start >= 0) {}
    else if (option == "--length" && tools::parseNumber(value, length) && length > 0) {}
    else failUsage(Program, "bad option or value: " + option + " " + value);
  }
  if (plugin.empty() || out.empty()) failUsage(Program, "--plugin and --out are required (see --help)");
  int width, height;
  if (!tools::parseSize(size, width, height))
    failUsage(Program, "bad size \"" + size + "\": expected WIDTHxHEIGHT, each 1 to 16384");

  std::vector<float> samples;
  std::string error;
  if (audioPath.empty()) samples = engine::makeDemoMusic();
  else if (!engine::loadAudioFile(audioPath, samples, error)) failUsage(Program, error);
  engine::ClipSource audio(std::move(samples));

  const double available = audio.durationMs() / 1000.0 - start;
  if (available <= 0) failUsage(Program, "--start is beyond the end of the audio");
  if (length < 0 || length > available) length = available;
  const int frames = std::max(1, static_cast<int>(std::ceil(length * fps - 1e-9)));

  engine::setLog([](const std::string&) {});  // reasons reach the user through failUsage
  const std::string pluginPath = tools::resolvePlugin(plugin, tools::defaultPluginRoot(), error);
  if (pluginPath.empty()) failUsage(Program, error);

  // The engine makes the plug-in's folder current: work with absolute paths from here on.
  out = fs::absolute(out).string();
  const bool video = isVideoPath(out);
  tools::VideoPipe pipe;
  std::string audioWav;
  if (video) {
    if (tools::findFfmpeg().empty()) failUsage(Program, "the ffmpeg program was not found on PATH");
    audioWav = (fs::temp_directory_path() / ("kelvara-render-" + std::to_string(getpid()) + ".wav")).string();
    const int64_t first = static_cast<int64_t>(start * engine::SourceSampleRate);
    const int64_t count = std::min<int64_t>(audio.frameCount() - first,
                                            static_cast<int64_t>(std::ceil(length * engine::SourceSampleRate)));
    if (!engine::writeWavFile(audioWav, audio.samples().data() + 2 * first, count, error) ||
        !pipe.open(out, width, height, fps, audioWav, error)) {
      fs::remove(audioWav);
      failUsage(Program, error);
    }
  } else {
    std::error_code failure;
    fs::create_directories(out, failure);
    if (!fs::is_directory(out)) failUsage(Program, "cannot make the folder \"" + out + "\"");
  }

  tools::RenderJob job{pluginPath, &audio, width, height, fps, start * 1000.0, frames};
  tools::ProgressBar bar(frames);
  const bool ok = tools::renderOffline(
      job,
      [&](const uint32_t* pixels, int pitch, int index, std::string& why) {
        if (video) return pipe.writeFrame(pixels, pitch, why);
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05d.png", index + 1);
        return tools::writePng((fs::path(out) / name).string(), pixels, width, height, pitch, why);
      },
      error, [&](int done) { bar.update(done); });
  bar.finish();
  const bool finished = ok && (!video || pipe.finish(error));
  pipe.cancel();
  if (!audioWav.empty()) fs::remove(audioWav);
  if (!finished) failUsage(Program, error);
  std::printf("%s: %d frames of %s at %dx%d -> %s\n", Program, frames, fs::path(pluginPath).filename().c_str(),
              width, height, out.c_str());
  return 0;
}
