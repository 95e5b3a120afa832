#pragma once
// One plug-in's life in a program: load, settings, start, one frame at a time (the frame's audio
// and time prepared here, the plug-in's render, the picture shown on a sink), and at the end its
// settings saved and the plug-in freed. Every program drives its plug-ins through this
// interface; where the plug-in runs is chosen when it starts:
//  - Placement::OwnProcess: in a process of its own (isolation/plugin_process.h). A plug-in that
//    crashes, fails to start or takes too long for a frame is dropped (running() turns false,
//    dropReason() says why in one line) and the program goes on.
//  - Placement::ThisProcess: in this process, through the engine (engine/bass_sfx.h); for
//    measuring what the other placement adds. A crash here takes the program down.
//
//   std::string why;
//   auto plugin = runner::startPlugin(runner::Placement::OwnProcess, file, width, height, why);
//   every tick:      plugin->requestFrame(channel);
//   while waiting:   plugin->collectFrame(&sink, waitMs);   // shows the frame when it is drawn
//   if (!plugin->running()) ... plugin->dropReason()
//
// The frame's running milliseconds come from the engine's clock (engine::setClock) and the
// plug-in's clocks from the program's frame clock (platform::setFrameTime) as they are when
// requestFrame is called: offline programs set both to the video's time, live programs neither.
// All calls from one thread.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/bass_sfx.h"

namespace runner {

enum class Placement { ThisProcess, OwnProcess };

class PluginRunner {
 public:
  // Saves the plug-in's settings and frees it (a plug-in in its own process that does not
  // answer in time is killed instead).
  virtual ~PluginRunner() = default;

  virtual const std::string& name() const = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;

  // False once the plug-in has been dropped; dropReason says why, in one line.
  virtual bool running() const = 0;
  virtual const std::string& dropReason() const = 0;

  // True while a requested frame has not been shown yet.
  virtual bool drawing() const = 0;
  // Takes the channel's newest audio and the time for the next frame and lets the plug-in draw
  // it. Nothing while a frame is being drawn or after a drop.
  virtual void requestFrame(uint32_t channel) = 0;
  // Waits up to waitMs for the frame being drawn. When it is drawn, shows it on `sink` (null:
  // the picture is only kept) and returns true. In this process the frame is drawn here, at
  // once, whatever waitMs says.
  virtual bool collectFrame(engine::PixelSink* sink, int waitMs) = 0;

  // Time inside the plug-in's render for the last frame shown, in ms.
  virtual double lastPluginMs() const = 0;
  // Time this process took to show that frame on the sink, in ms.
  virtual double lastShowMs() const = 0;
};

// Loads `file` for a width x height picture. Null with the reason in `error` when it is not a
// usable plug-in (or, in its own process, does not answer or cannot be started).
std::unique_ptr<PluginRunner> startPlugin(Placement placement, const std::string& file, int width,
                                          int height, std::string& error);

}  // namespace runner
