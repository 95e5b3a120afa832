#include "offline_renderer.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "common/interruption.h"
#include "cross_fade.h"
#include "engine/audio_source.h"
#include "platform/clocks.h"
#include "plugin_choice.h"
#include "plugin_runner.h"

namespace tools {
namespace {

// The channel handle the renderer gives its audio in the engine's table.
constexpr uint32_t OfflineChannel = 0x4B454C00;
// How long one wait for a frame lasts before the renderer looks for an interruption; the
// plug-in's own time limit for a frame is the runner's.
constexpr int FrameWaitMs = 100;

// The frame as the plug-in drew it, for the consumer: read where the plug-in's process drew it
// (until the next frame is asked for), or copied here when it comes as a copy (a mix).
class MemorySink : public engine::PixelSink {
 public:
  uint32_t* beginFrame(int width, int height, int* pitch) override {
    copy_.resize(static_cast<size_t>(width) * height);
    *pitch = width;
    frame_ = copy_.data();
    pitch_ = width;
    return copy_.data();
  }
  void endFrame() override {}
  bool showShared(const engine::SharedPicture& picture) override {
    frame_ = picture.pixels;
    pitch_ = picture.pitch;
    return true;
  }
  const uint32_t* frame() const { return frame_; }
  int pitch() const { return pitch_; }

 private:
  std::vector<uint32_t> copy_;
  const uint32_t* frame_ = nullptr;
  int pitch_ = 0;
};

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The engine's clock, its channel and the plug-ins' frame clock belong to the job while it runs.
class VideoTime {
 public:
  explicit VideoTime(const RenderJob& job) : job_(job) {
    engine::setClock([this] { return static_cast<uint32_t>(std::llround(videoMs_)); });
    engine::registerChannel(OfflineChannel, job.audio);
  }
  ~VideoTime() {
    engine::registerChannel(OfflineChannel, nullptr);
    engine::setClock({});
    platform::clearFrameTime();
  }
  // The plug-in's clocks read the frame time from its load on (its process starts with this
  // one's clock): seeds taken in QueryModule, loadSettings or initialise are the same on every
  // run. False with the reason when this program cannot give it.
  static bool startFrameClock(std::string& error) {
    if (platform::setFrameTime(0)) return true;
    error = "this program cannot give plug-ins the video's time (its frame clock is not exported)";
    return false;
  }
  // The video's time at `frame` (the start-up frames first) for the engine's clock, the audio
  // and the plug-ins' frame clock.
  void enterFrame(int frame) {
    videoMs_ = std::max(0.0, job_.startMs + (frame - startUpFrames(job_)) * 1000.0 / job_.fps);
    if (job_.audio) job_.audio->setTime(videoMs_);
    platform::setFrameTime(platform::frameTimeOf(frame, job_.fps));
  }
  static int startUpFrames(const RenderJob& job) { return std::max(job.startUpFrames, 0); }

 private:
  const RenderJob& job_;
  double videoMs_ = 0;
};
// Waits for the frame the plug-in is drawing; false when it was dropped or the program is
// interrupted.
bool collect(runner::PluginRunner& plugin, MemorySink* sink, std::string& error) {
  while (!plugin.collectFrame(sink, FrameWaitMs)) {
    if (!plugin.running()) {
      error = plugin.dropReason();
      return false;
    }
    if (interruption()) {
      error = "interrupted";
      return false;
    }
  }
  return true;
}

// What went wrong at `frame` of the plug-in's render, in renderOffline's words.
std::string whenDropped(int frame) {
  return frame == 0 ? ", at its start or in its first frame" : ", after " + std::to_string(frame) + " frames";
}

std::string secondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

}  // namespace

bool renderOffline(const RenderJob& job, const FrameConsumer& consume, std::string& error,
                   const FrameDrawn& drawn) {
  if (!VideoTime::startFrameClock(error)) return false;
  VideoTime time(job);
  std::unique_ptr<runner::PluginRunner> plugin =
      runner::startPlugin(runner::Placement::OwnProcess, job.pluginPath, job.width, job.height, error);
  if (!plugin) return false;
  MemorySink sink;
  const int startUp = VideoTime::startUpFrames(job);
  for (int frame = 0; frame < startUp + job.frames; ++frame) {
    time.enterFrame(frame);
    plugin->requestFrame(OfflineChannel);
    // Only a frame handed on is read out of the plug-in's memory.
    const bool handedOn = consume && frame >= startUp;
    if (!collect(*plugin, handedOn ? &sink : nullptr, error)) {
      // The first frame also loads the plug-in's settings and initialises it.
      if (!plugin->running()) error += whenDropped(frame);
      return false;
    }
    if (handedOn && !consume(sink.frame(), sink.pitch(), frame - startUp, error))
      return false;
    if (drawn) drawn(frame + 1, plugin->lastPluginMs());
  }
  return true;
}

bool renderOfflineCycling(const RenderJob& job, const Cycle& cycle, const FrameConsumer& consume,
                          std::vector<ShownPlugin>& shown, std::string& error,
                          const FrameDrawn& drawn) {
  shown.clear();
  if (!VideoTime::startFrameClock(error)) return false;
  VideoTime time(job);
  std::vector<std::string> lines;  // the cross-fade's, passed on after each frame
  runner::CrossFade fade(runner::Placement::OwnProcess, job.width, job.height,
                         [&lines](const std::string& line) { lines.push_back(line); });
  const auto passLines = [&] {
    if (cycle.report)
      for (const std::string& line : lines) cycle.report(line);
    lines.clear();
  };
  if (!fade.start(job.pluginPath, error)) return false;
  shown.push_back({job.pluginPath, 0});

  // A generator whose numbers the standard fixes, taken modulo the count (the library's
  // distributions differ between standard libraries).
  std::mt19937_64 generator(cycle.seed);
  const runner::RandomBelow randomBelow = [&generator](size_t bound) {
    return static_cast<size_t>(generator() % bound);
  };
  std::string lastFile = job.pluginPath;  // also while none is shown: not chosen again at once
  double changeSeconds = 0;
  std::string changingTo;
  // Starts the next plug-in and waits for it, so that its first frame is the same on every run
  // (the runner's load limit ends the wait for a file that hangs). False when there is none to
  // change to or the program is interrupted.
  const auto beginChange = [&](double atSeconds) {
    const auto next = runner::chooseNextPlugin(cycle.plugins, {}, false, lastFile, randomBelow);
    if (!next || !fade.change(*next)) return false;
    changeSeconds = atSeconds;
    changingTo = *next;
    while (!fade.waitForStart(FrameWaitMs))
      if (interruption()) return false;
    return true;
  };

  MemorySink sink;
  const int startUp = VideoTime::startUpFrames(job);
  // The k-th change falls on the first frame at or after k cycles from the first frame handed
  // on; in doubles, so that no length of cycle overflows, and at most one a frame.
  const double cycleFrames = std::max(1.0, cycle.seconds * job.fps);
  double boundary = 1;  // the next change, in cycles
  const auto boundaryFrame = [&](double count) { return std::ceil(count * cycleFrames - 1e-9); };
  for (int frame = 0; frame < startUp + job.frames; ++frame) {
    const int index = frame - startUp;
    time.enterFrame(frame);
    const double seconds = index / job.fps;
    if (index >= 0 && index >= boundaryFrame(boundary)) {
      ++boundary;
      if (!fade.changing() && fade.current()) beginChange(seconds);
    }
    if (interruption()) {
      error = "interrupted";
      return false;
    }

    // One picture per frame; a frame whose plug-in was dropped is drawn again by the one that
    // takes over (the next one of a change, or one started in its place).
    size_t replacements = 0;
    for (bool pictured = false; !pictured;) {
      const std::string shownName = fade.current() ? fade.current()->name() : "";
      fade.requestFrames(OfflineChannel, std::llround(index * 1000.0 / job.fps));
      while (fade.drawing()) {
        pictured = fade.collectFrames(&sink, FrameWaitMs) || pictured;
        if (interruption()) {
          error = "interrupted";
          return false;
        }
      }
      if (!fade.current() && shown.size() == 1) {
        // The first plug-in, before any change: the job ends as renderOffline's does.
        const std::string prefix = "plug-in \"" + shownName + "\" ";
        error = lines.empty() ? "stopped drawing" : lines.back();
        if (error.rfind(prefix, 0) == 0) error.erase(0, prefix.size());
        error += whenDropped(frame);
        return false;
      }
      if (!fade.current()) {
        // Without a plug-in, one in its place at once (each of the others tried at most once).
        if (lines.empty()) lines.push_back("plug-in \"" + shownName + "\" stopped drawing");
        const size_t dropLine = lines.size() - 1;
        lines[dropLine] += ", at " + secondsText(seconds);
        while (!fade.current() && replacements < cycle.plugins.size()) {
          ++replacements;
          if (!beginChange(seconds)) break;
        }
        if (fade.current()) {
          lastFile = fade.currentFile();
          lines[dropLine] += "; \"" + fade.current()->name() + "\" takes over";
        }
      }
      passLines();
      if (!fade.current()) {
        error = interruption() ? "interrupted"
                               : "no plug-in could take over from " +
                                     std::filesystem::path(shown.back().file).filename().string() +
                                     " at " + secondsText(seconds);
        return false;
      }
    }
    if (fade.currentFile() != shown.back().file) {
      lastFile = fade.currentFile();
      shown.push_back({lastFile, changeSeconds});
    }
    if (consume && index >= 0 && !consume(sink.frame(), sink.pitch(), index, error)) return false;
    if (drawn) drawn(frame + 1, fade.current()->lastPluginMs());
  }
  if (fade.fading()) shown.push_back({changingTo, changeSeconds});  // seen fading in at the end
  return true;
}

ProgressBar::ProgressBar(int total) : total_(total), shown_(isatty(STDERR_FILENO)), startMs_(nowMs()) {}

void ProgressBar::update(int done) {
  if (!shown_) return;
  const int64_t now = nowMs();
  if (now - lastMs_ < 100 && done < total_) return;
  lastMs_ = now;
  constexpr int Width = 30;
  const int filled = total_ > 0 ? done * Width / total_ : Width;
  const double elapsed = (now - startMs_) / 1000.0;
  const int left = done > 0 ? static_cast<int>(elapsed * (total_ - done) / done + 0.5) : 0;
  std::fprintf(stderr, "\r[%.*s%*s] %d/%d frames, %d:%02d left ", filled,
               "##############################", Width - filled, "", done, total_, left / 60,
               left % 60);
  std::fflush(stderr);
}

void ProgressBar::finish() {
  // A negative time means no bar was drawn, so there is no line to end.
  if (lastMs_ >= 0) std::fputc('\n', stderr);
}

}  // namespace tools
