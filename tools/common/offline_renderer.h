#pragma once
// Renders a plug-in through the engine at video time: frame k shows the audio up to
// start + k / fps seconds, and FrameData.milliseconds is that time.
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
};

// Receives each frame (0x00RRGGBB, pitch in words); returns false with a reason to stop.
using FrameConsumer =
    std::function<bool(const uint32_t* pixels, int pitch, int index, std::string& error)>;

// False with a reason when the plug-in does not load or the consumer stops.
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
