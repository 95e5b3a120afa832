#pragma once
// Renders a plug-in at video time, the plug-in in a process of its own (runner::PluginRunner):
// frame k shows the audio up to start + k / fps seconds, and FrameData.milliseconds is that
// time. The plug-in's clocks follow the frames too (platform::setFrameTime): frame k is k / fps
// seconds after the plug-in's start, so the same job gives the same frames on every run and
// every machine. A plug-in that crashes, aborts or hangs ends the job with the reason; the
// program goes on.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/clip_source.h"

namespace tools {

struct RenderJob {
  std::string pluginPath;
  engine::ClipSource* audio = nullptr;
  int width = 1280;
  int height = 720;
  double fps = 30;
  double startMs = 0;
  int frames = 0;
  // Frames drawn before the first one handed on, from the audio just before startMs: what is
  // handed on shows the plug-in after its start-up (StartUpSeconds * fps for that).
  int startUpFrames = 0;
};

// Long enough for every plug-in's start-up to be over (Zandor's title lasts 5 s).
inline constexpr double StartUpSeconds = 6;
inline int startUpFramesAt(double fps) { return static_cast<int>(StartUpSeconds * fps); }

// Receives each frame (0x00RRGGBB, pitch in words); returns false with a reason to stop. With an
// empty consumer the frames stay in the plug-in's memory, not copied out (the benchmark, which
// needs only their times: a copy by this process would also move the picture's cache lines away
// from the plug-in's processor between its frames).
using FrameConsumer =
    std::function<bool(const uint32_t* pixels, int pitch, int index, std::string& error)>;

// Told after every frame drawn, start-up frames included: how many so far, and the time inside
// the plug-in's render for the last one, in ms.
using FrameDrawn = std::function<void(int done, double pluginMs)>;

// False with a reason in one line when the plug-in does not start, is dropped (a crash, an
// abort, a frame over the time limit: "crashed (signal 11: ...) while drawing a frame, after 9
// frames", or "..., at its start or in its first frame"), the consumer stops, or the program is
// interrupted (tools/common/interruption.h).
bool renderOffline(const RenderJob& job, const FrameConsumer& consume, std::string& error,
                   const FrameDrawn& drawn = {});

// A render that changes plug-ins: every `seconds` of video (counted from the first frame handed
// on) a cross-fade (runner::CrossFade) to another of `plugins`, chosen with a generator seeded
// with `seed`. Every plug-in's clocks follow the video's frames, as in renderOffline: frame k of
// the job reads k / fps s after the start, also for a plug-in started at a change (it loads at
// the time of the change), so the same job gives the same frames on every run and machine.
// A change is begun only when none is under way: a boundary during a fade is let pass.
struct Cycle {
  double seconds = 0;                // above 0
  std::vector<std::string> plugins;  // files to change to; job.pluginPath need not be one
  uint64_t seed = 1;
  // A plug-in skipped at a change, or one that failed while shown and was replaced: one line.
  std::function<void(const std::string& line)> report;
};

// A plug-in shown from the video's second `fromSeconds` on (the start of its change; the last
// one may be still fading in at the end).
struct ShownPlugin {
  std::string file;
  double fromSeconds = 0;
};

// As renderOffline, with changes. The first plug-in failing before the first change ends the job
// with the reason as renderOffline gives it; after that, one that fails while shown is reported
// and replaced at once by another (shown alone from its first picture), and the job fails only
// when none of the others starts. `shown` lists the plug-ins shown, in order.
bool renderOfflineCycling(const RenderJob& job, const Cycle& cycle, const FrameConsumer& consume,
                          std::vector<ShownPlugin>& shown, std::string& error,
                          const FrameDrawn& drawn = {});

// "[#####     ] 120/300 frames, 0:04 left" on stderr, at most ten times a second, when stderr is a
// terminal (a log or a script reading it gets only the program's messages).
class ProgressBar {
 public:
  explicit ProgressBar(int total);
  void update(int done);
  void finish();

 private:
  int total_;
  bool shown_;
  int64_t startMs_, lastMs_ = -1000;
};

}  // namespace tools
