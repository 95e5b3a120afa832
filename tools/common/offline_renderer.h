#pragma once
// Renders a plug-in through the engine at video time: frame k shows the audio up to
// start + k / fps seconds, and FrameData.milliseconds is that time. The plug-in's clocks follow
// the frames too (platform::setFrameTime): frame k is k / fps seconds after the plug-in's start,
// so the same job gives the same frames on every run and every machine.
#include <cstdint>
#include <functional>
#include <string>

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

// Receives each frame (0x00RRGGBB, pitch in words); returns false with a reason to stop.
using FrameConsumer =
    std::function<bool(const uint32_t* pixels, int pitch, int index, std::string& error)>;

// False with a reason when the plug-in does not load or the consumer stops. `progress` counts
// every frame drawn, start-up frames included.
bool renderOffline(const RenderJob& job, const FrameConsumer& consume, std::string& error,
                   const std::function<void(int done)>& progress = {});

// "[#####     ] 120/300 frames, 0:04 left" on stderr, at most ten times a second.
class ProgressBar {
 public:
  explicit ProgressBar(int total);
  void update(int done);
  void finish();

 private:
  int total_;
  int64_t startMs_, lastMs_ = -1000;
};

}  // namespace tools
