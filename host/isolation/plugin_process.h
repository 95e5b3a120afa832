#pragma once
// A plug-in running in a process of its own, drawing into a picture in shared memory. The host
// keeps the audio side (frame data from its capture) and the screen side (the picture to the
// window) and never waits on the plug-in longer than it chooses to: a plug-in that crashes, or
// takes more than FrameLimitMs for a frame, is dropped and its process ended, and the host goes on.
//
// One frame at a time: requestFrame hands the frame data over, collectFrame waits for the picture
// and shows it. The picture is drawn straight into System V shared memory, which a sink that can
// (display::WindowSink on X11) hands to the display server to read itself; other sinks get a
// copy. The engine's after-effect fades the picture in the plug-in's process, before each
// render. The added cost is two messages per frame.
//
//   std::string why;
//   auto plugin = isolation::PluginProcess::start(file, width, height, why);
//   every tick:      plugin->requestFrame(channel);
//   while waiting:   plugin->collectFrame(&sink, waitMs);   // shows the frame when it is drawn
//   if (!plugin->running()) ... plugin->dropReason()
//
// All calls from one thread.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/bass_sfx.h"
#include "engine/frame_analyzer.h"
#include "forked_child.h"
#include "shared_picture_memory.h"

namespace isolation {

class PluginProcess {
 public:
  static constexpr int LoadLimitMs = 3000;         // library load and QueryModule
  static constexpr int FrameLimitMs = 2000;        // one render
  static constexpr int FirstFrameLimitMs = 10000;  // settings, initialise and the first render
  static constexpr int FinishFrameLimitMs = 100;   // a frame still being drawn at the end
  static constexpr int EndLimitMs = 1000;          // saving settings and de-initialising

  // Loads `file` in a new process for a width x height picture; its settings are loaded and it
  // is initialised with the first frame. Null with the reason when it is not a usable plug-in
  // or does not answer.
  static std::unique_ptr<PluginProcess> start(const std::string& file, int width, int height,
                                              std::string& error);
  // Lets the plug-in save its settings and end when it answers within the limits; kills it
  // otherwise.
  ~PluginProcess();
  PluginProcess(const PluginProcess&) = delete;
  PluginProcess& operator=(const PluginProcess&) = delete;

  const std::string& name() const { return name_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // False once the plug-in has been dropped; dropReason says why, in one line.
  bool running() const { return child_ != nullptr; }
  const std::string& dropReason() const { return dropReason_; }

  // True while a requested frame has not been shown yet.
  bool drawing() const { return drawing_; }
  // Hands the channel's newest audio to the plug-in for its next frame. Nothing while a frame
  // is being drawn or after a drop.
  void requestFrame(uint32_t channel);
  // Waits up to waitMs for the frame being drawn. When it is drawn, shows it on `sink` (which
  // may be null: then the picture is only kept) and returns true. Drops the plug-in when its
  // process has died or the frame is over its limit.
  bool collectFrame(engine::PixelSink* sink, int waitMs);

  // Time inside the plug-in's render for the last frame shown, in ms.
  double lastPluginMs() const { return lastPluginMs_; }
  // Time this process took to show that frame on the sink, in ms.
  double lastShowMs() const { return lastShowMs_; }
  // Time the plug-in's process took to fade the picture before that frame's render, in ms.
  double lastFadeMs() const { return lastFadeMs_; }

 private:
  PluginProcess() = default;
  void drop(const std::string& reason);
  void passSongTitle();

  std::unique_ptr<ForkedChild> child_;
  struct SharedState* shared_ = nullptr;
  SharedPictureMemory picture_;
  int width_ = 0, height_ = 0;
  std::string name_;
  uint32_t requiredData_ = 0;
  engine::FrameAnalyzer analyzer_;
  bool drawing_ = false;
  bool firstFrame_ = true;
  int64_t requestedAtMs_ = 0;
  double lastPluginMs_ = 0;
  double lastShowMs_ = 0;
  double lastFadeMs_ = 0;
  std::string dropReason_;
  std::string songTitle_, songAuthor_;
};

}  // namespace isolation
