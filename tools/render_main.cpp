// kelvara-render: renders a plug-in from an audio file (or the demo music) to PNG frames or to a
// video with the audio.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/command_line.h"
#include "common/image_file.h"
#include "common/interruption.h"
#include "common/offline_renderer.h"
#include "common/plugin_catalog.h"
#include "common/video_pipe.h"
#include "engine/bass_sfx.h"
#include "engine/clip_source.h"
#include "engine/level_normaliser.h"

namespace fs = std::filesystem;
using platform::failUsage;

namespace {

const char* const Program = "kelvara-render";

void printUsage() {
  std::printf(
      "usage: kelvara-render --plugin NAME --out PATH [options]\n"
      "  --plugin NAME   plug-in file, file name without extension, or display name\n"
      "  --audio FILE    audio file (WAV, FLAC, OGG, MP3); default: the built-in demo music\n"
      "  --size WxH      picture size (default 1280x720); a video pads odd sides by one\n"
      "  --fps N         frames per second (default 30)\n"
      "  --start S       start in the audio, seconds (default 0)\n"
      "  --length S      seconds to render (default: to the end of the audio)\n"
      "  --out PATH      a video file (.mp4, .mkv, .mov) or a folder for PNG frames\n"
      "  --overwrite     replace the frames the PNG folder already holds (a video file is\n"
      "                  always replaced)\n"
      "  --no-level      the audio as it is: quiet music is not raised to the calibrated level\n"
      "  --cycle S       every S seconds of video a cross-fade to another plug-in, chosen at\n"
      "                  random among those under the plug-in folders (the same each run)\n"
      "  --seed N        another choice of plug-ins for --cycle (default 1)\n");
}

// The defaults are used as they stand for options that are not given. Only plugin and out have no
// usable default, so parseOptions insists on both.
struct Options {
  std::string plugin, audioPath, out, size = "1280x720";
  // Two defaults are marks, not values: length -1 stands for "to the end of the audio" and cycle 0
  // for "no changes of plug-in". parseOptions refuses zero and below for both options, so a user's
  // value cannot be mistaken for either mark.
  double fps = 30, start = 0, length = -1, cycle = 0;
  uint64_t seed = 1;
  bool overwrite = false;
};

// Reads the words from left to right, so when an option is repeated the last one counts: "--size
// 640x360 --size 800x600" leaves 800x600. kelvara-script's preview relies on this to put its
// defaults first. The code after each failUsage call relies on it not returning.
Options parseOptions(int argc, char** argv) {
  Options options;
  bool pluginGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      printUsage();
      // Ends at once, so mistakes in the words after --help go unreported, and the required
      // options may be absent.
      std::exit(0);
    }
    if (option == "--overwrite") {
      options.overwrite = true;
      continue;
    }
    if (option == "--no-level") {
      // This goes straight into the engine and not into Options. main parses the options before it
      // loads or makes the audio, so the setting is in place by then.
      engine::setLevelNormalisation(false);
      continue;
    }
    const bool known = option == "--plugin" || option == "--audio" || option == "--out" ||
                       option == "--size" || option == "--fps" || option == "--start" ||
                       option == "--length" || option == "--cycle" || option == "--seed";
    // A word reaches this test only where an option is expected, because each value is consumed
    // together with its option below. So the "-5" in "--start -5" is not taken for an unknown
    // option; it goes to the number check and is refused there as below 0.
    if (!known && option.rfind("-", 0) == 0) failUsage(Program, "unknown option " + option + " (see --help)");
    if (!known) failUsage(Program, "unexpected \"" + option + "\": every value follows its option (see --help)");
    if (i + 1 >= argc) failUsage(Program, "option " + option + " needs a value (see --help)");
    const std::string value = argv[++i];
    const auto badNumber = [&](const char* rule) {
      failUsage(Program, option + " must be " + rule + ", not \"" + value + "\"");
    };
    if (option == "--plugin") {
      if (value.empty()) failUsage(Program, "--plugin needs a plug-in name or file, not an empty text");
      options.plugin = value;
      pluginGiven = true;
    } else if (option == "--audio") {
      options.audioPath = value;
    } else if (option == "--out") {
      if (value.empty()) failUsage(Program, "--out needs a file or folder name, not an empty text");
      options.out = value;
    } else if (option == "--size") {
      options.size = value;
    } else if (option == "--fps") {
      if (!platform::parseNumber(value, options.fps) || options.fps <= 0 || options.fps > 240)
        badNumber("a number above 0 and at most 240");
    } else if (option == "--start") {
      if (!platform::parseNumber(value, options.start) || options.start < 0) badNumber("0 or more seconds");
    } else if (option == "--cycle") {
      if (!platform::parseNumber(value, options.cycle) || options.cycle <= 0) badNumber("more than 0 seconds");
    } else if (option == "--seed") {
      // Read as a double so that parseNumber can serve here too. A double holds each whole number
      // in this range exactly, so comparing with floor finds fractions without rounding trouble:
      // 1.5 has the floor 1 and is refused.
      double seed = -1;
      if (!platform::parseNumber(value, seed) || seed < 0 || seed > 4294967295.0 || seed != std::floor(seed))
        badNumber("a whole number from 0 to 4294967295");
      options.seed = static_cast<uint64_t>(seed);
    } else if (!platform::parseNumber(value, options.length) || options.length <= 0) {
      // Only --length can get this far, since `known` has stopped other names. A new option added
      // to that list needs a branch of its own above, or its value would be read as a length.
      badNumber("more than 0 seconds");
    }
  }
  if (!pluginGiven || options.out.empty()) failUsage(Program, "--plugin and --out are required (see --help)");
  return options;
}

// Chooses between the two kinds of output by the last extension alone, before anything is looked
// up on disk: "clip.mp4" means a video, while "frames" and "frames.v2" mean a folder of PNG files.
bool isVideoPath(const std::string& path) {
  const std::string extension = fs::path(path).extension().string();
  return extension == ".mp4" || extension == ".mkv" || extension == ".mov";
}

// Frames of an earlier render (and pieces of one that was cut short) in a PNG folder.
std::vector<fs::path> earlierFrames(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code error;
  // With the error code given, a folder that cannot be opened yields no entries here instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    // This has to agree with the names writeFrame gives its files in main. Other files in the
    // folder do not match, so --overwrite leaves them alone.
    const bool frame = name.rfind("frame_", 0) == 0 &&
                       (name.ends_with(".png") || name.ends_with(".png.partial"));
    if (frame) found.push_back(entry.path());
  }
  // A directory is listed in no particular order. Sorting makes front() the lowest frame name,
  // which the message in preparePngFolder shows.
  std::sort(found.begin(), found.end());
  return found;
}

// True when the folder was made here.
bool preparePngFolder(const std::string& out, bool overwrite) {
  std::error_code failure;
  // create_directories returns false without an error for a folder that already exists. That is
  // the difference main needs: it may remove an empty folder after a failed run only if this run
  // made it.
  const bool made = fs::create_directories(out, failure);
  // The test asks for the result and not for `failure`, so an existing folder passes and a plain
  // file of that name is refused.
  if (!fs::is_directory(out)) failUsage(Program, "cannot make the folder \"" + out + "\"");
  const std::vector<fs::path> earlier = earlierFrames(out);
  if (earlier.empty()) return made;
  if (!overwrite) {
    failUsage(Program, "the folder \"" + out + "\" already holds " + std::to_string(earlier.size()) +
                           " frames (" + earlier.front().filename().string() +
                           " ...); add --overwrite to replace them");
  }
  for (const fs::path& frame : earlier) {
    // remove also returns false when the file has already gone, with no error set; only a real
    // error ends the run.
    if (!fs::remove(frame, failure) && failure)
      failUsage(Program, "cannot remove the earlier frame \"" + frame.string() + "\": " + failure.message());
  }
  return false;
}

// The sound for a video of `frames` frames: exactly as long as the pictures (frames / fps
// seconds), silent past the end of the audio.
std::vector<float> soundForVideo(const engine::ClipSource& audio, double start, int frames, double fps) {
  const int64_t first = static_cast<int64_t>(start * engine::SourceSampleRate);
  // The length comes from the number of pictures and not from --length, because pictures come
  // whole. For 1.01 s at 30 fps main asks for 31 pictures, so the sound lasts 31 / 30 = 1.033 s.
  const int64_t count = std::llround(frames / fps * engine::SourceSampleRate);
  // How much audio there is to copy: none if it ends before `first`, and no more than the video
  // needs.
  const int64_t available = std::clamp<int64_t>(audio.frameCount() - first, 0, count);
  // Two floats per audio frame, left and right interleaved, hence the factor 2 here and in the
  // copy. The zeros that the copy does not reach are the silence at the end.
  std::vector<float> sound(2 * static_cast<size_t>(count), 0.0f);
  std::copy_n(audio.samples().data() + 2 * first, 2 * available, sound.begin());
  return sound;
}


}  // namespace

int main(int argc, char** argv) {
  // Comes before any file is made. From then on writeFrame asks for an interruption at each
  // picture, so the run can stop between pictures and tidy up.
  tools::catchInterruptions();
  Options options = parseOptions(argc, argv);
  int width, height;
  if (!platform::parseSize(options.size, width, height))
    failUsage(Program, "bad size \"" + options.size + "\": expected WIDTHxHEIGHT, each 1 to 16384");
  const bool video = isVideoPath(options.out);
  // The size the finished file has, used for the closing message. The renderer keeps working with
  // width and height: a 641x359 video is drawn at that size and written as 642x360.
  const tools::FrameSize written = video ? tools::encodedSize(width, height) : tools::FrameSize{width, height};
  if (video && !tools::encoderTakes(width, height)) {
    failUsage(Program, "a " + options.size + " video is larger than ffmpeg takes (about 268 million "
                       "pixels at most, such as 16384x16128); choose a smaller --size or PNG frames");
  }

  std::vector<float> samples;
  std::string error;
  if (options.audioPath.empty()) samples = engine::makeDemoMusic();
  else if (!engine::loadAudioFile(options.audioPath, samples, error)) failUsage(Program, error);
  engine::ClipSource audio(std::move(samples));

  const double start = options.start;
  const double available = audio.durationMs() / 1000.0 - start;
  if (available <= 0) failUsage(Program, "--start is beyond the end of the audio");
  // A length beyond the end is cut without a message: with 10 s of audio, --start 4 --length 20
  // renders 6 s.
  const double length = options.length < 0 || options.length > available ? available : options.length;
  const double fps = options.fps;
  // A part of a frame at the end counts as a whole one. The small subtraction absorbs rounding
  // errors: 0.07 s at 100 fps multiplies to 7.000000000000001, which would otherwise give 8 frames
  // and not 7. The maximum keeps at least one picture for very short lengths.
  const int frames = std::max(1, static_cast<int>(std::ceil(length * fps - 1e-9)));

  engine::setLog([](const std::string&) {});  // reasons reach the user through failUsage
  // Resolved before any output is touched, so a mistyped plug-in name does not cost the user the
  // earlier frames under --overwrite.
  const std::string pluginPath = tools::resolvePlugin(options.plugin, tools::defaultPluginRoot(), error);
  if (pluginPath.empty()) failUsage(Program, error);

  const std::string out = fs::absolute(options.out).string();
  tools::VideoPipe pipe;
  std::string audioWav;
  bool madeFolder = false;
  // Runs on success as well as on failure, since the temporary WAV file has to go either way. By
  // then pipe.finish may have completed the video, so pipe.cancel must leave a finished one alone.
  const auto removeUnfinished = [&] {
    pipe.cancel();
    if (!audioWav.empty()) fs::remove(audioWav);
    // The frames written before a failure stay in a folder (each is a whole picture); a folder
    // this run made and never wrote to goes.
    std::error_code ignored;
    // is_empty returns false when it fails, so a folder that cannot be read stays.
    if (madeFolder && fs::is_empty(out, ignored)) fs::remove(out, ignored);
  };
  if (video) {
    if (tools::findFfmpeg().empty()) failUsage(Program, "the ffmpeg program was not found on PATH");
    // The process number keeps two renders running at the same time from sharing one WAV file.
    audioWav = (fs::temp_directory_path() / ("kelvara-render-" + std::to_string(getpid()) + ".wav")).string();
    const std::vector<float> sound = soundForVideo(audio, start, frames, fps);
    // The WAV file has to be complete before the pipe is opened with its path. The sample count is
    // halved because writeWavFile is given stereo frames.
    if (!engine::writeWavFile(audioWav, sound.data(), static_cast<int64_t>(sound.size() / 2), error) ||
        !pipe.open(out, width, height, fps, audioWav, error)) {
      removeUnfinished();
      failUsage(Program, error);
    }
  } else {
    madeFolder = preparePngFolder(out, options.overwrite);
  }

  // The job holds a pointer to audio, which therefore has to outlive the rendering. The start is
  // in seconds here and in milliseconds in the job.
  tools::RenderJob job{pluginPath, &audio, width, height, fps, start * 1000.0, frames};
  tools::ProgressBar bar(frames);
  bool frameWritten = true;  // false when a frame could not be written: the fault is not the plug-in's
  const auto writeFrame = [&](const uint32_t* pixels, int pitch, int index, std::string& why) {
    // Leaves frameWritten as it was. main checks for an interruption before it reads that flag, so
    // the plug-in is not blamed.
    if (tools::interruption()) {
      why = "interrupted";
      return false;
    }
    char name[32];
    // The index counts from 0 and the names from 1: index 0 becomes frame_00001.png. The leading
    // zeros keep the order of names the order of time up to 99999 frames.
    std::snprintf(name, sizeof name, "frame_%05d.png", index + 1);
    frameWritten = video ? pipe.writeFrame(pixels, pitch, why)
                         : tools::writePng((fs::path(out) / name).string(), pixels, width, height, pitch, why);
    return frameWritten;
  };
  const auto progress = [&](int done, double) { bar.update(done); };
  std::vector<tools::ShownPlugin> shown;
  bool ok;
  if (options.cycle > 0) {
    // Changes among every plug-in the engine opens, in the tools' order of names.
    std::vector<std::string> plugins =
        host::enginePluginPaths(tools::pluginFilesByName(tools::defaultPluginRoot()));
    tools::Cycle cycle{options.cycle, std::move(plugins), options.seed, [](const std::string& line) {
                         if (isatty(STDERR_FILENO)) std::fputs("\r\033[K", stderr);  // past the progress bar
                         std::fprintf(stderr, "%s: %s\n", Program, line.c_str());
                       }};
    ok = tools::renderOfflineCycling(job, cycle, writeFrame, shown, error, progress);
  } else {
    ok = tools::renderOffline(job, writeFrame, error, progress);
    // Filled in by hand here, so that the code below can read the list in the same way with and
    // without --cycle.
    shown.push_back({pluginPath, 0});
  }
  bar.finish();
  // finish runs only after a good render, and it can itself fail and fill `error`. For PNG frames
  // there is nothing left to complete.
  const bool finished = ok && (!video || pipe.finish(error));
  removeUnfinished();
  // An interruption that arrives once the output is complete is ignored, and the run reports
  // success.
  if (tools::interruption() && !finished) tools::endByInterruption();
  // A plug-in that does not start or is dropped is named with what happened to it.
  // After a change the reason names the plug-ins itself.
  if (!ok && frameWritten && shown.size() > 1) failUsage(Program, error);
  if (!ok && frameWritten) failUsage(Program, fs::path(pluginPath).filename().string() + ": " + error);
  // Left for a picture that could not be written and for a video that could not be completed. The
  // plug-in is not named, as neither is its doing.
  if (!finished) failUsage(Program, error);

  std::string size = std::to_string(written.width) + "x" + std::to_string(written.height);
  if (written.width != width || written.height != height)
    size += " (" + options.size + " padded to even sides for H.264)";
  const std::string shownText =
      options.cycle > 0 ? std::to_string(shown.size()) + (shown.size() == 1 ? " plug-in" : " plug-ins")
                        : fs::path(pluginPath).filename().string();
  if (video) {
    std::printf("%s: %d frames of %s at %s, %.2f s with sound -> %s\n", Program, frames,
                shownText.c_str(), size.c_str(), frames / fps, out.c_str());
  } else {
    std::printf("%s: %d frames of %s at %s -> %s\n", Program, frames, shownText.c_str(), size.c_str(),
                out.c_str());
  }
  if (options.cycle > 0)
    for (const tools::ShownPlugin& plugin : shown)
      std::printf("%s: from %.2f s: %s\n", Program, plugin.fromSeconds,
                  fs::path(plugin.file).filename().c_str());
  return 0;
}
