#pragma once
// The `kelvara` window: the chosen plug-in drawn live at the saver's 33 ms tick, with keys to
// switch plug-ins, go full screen, change the capture device and show the song title or help.
//
// Everything of the window runs on the main thread, in the saver's loop (runner/frame_pump.h):
// events and the tick are taken in turn. The plug-in draws in a process of its own
// (runner::Placement::OwnProcess), one frame at a time, so keys are looked at every few
// milliseconds even while a plug-in never finishes its frame; one that crashes or takes over 2 s
// for a frame is dropped and the next one shown. Such a process draws at one size: after the
// window's size settles, the plug-in is started again at the new size.
//
// The keys switch at once (the new name on black); the shuffle of the settings, or --cycle,
// changes to another plug-in with a cross-fade (runner/cross_fade.h).
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "frame_pump.h"
#include "live_song_titles.h"
#include "overlay_sink.h"
#include "plugin_shuffle.h"
#include "plugin_runner.h"
#include "catalog/plugin_folders.h"
#include "tick_schedule.h"
#include "viewer_audio.h"
#include "viewer_options.h"
#include "window_sink.h"

namespace viewer {

// The plug-in root beside the program, and the plug-ins there in scan order (the order the
// keys step through).
std::string pluginRoot();
std::vector<host::PluginEntry> listPlugins();

class ViewerWindow : private runner::FadeWindow {
 public:
  static constexpr int TickMs = 33;            // the saver's render timer
  static constexpr int NameShownMs = 2000;     // the plug-in's name after a switch
  static constexpr int StatusShownMs = 4000;   // song title, capture device, messages
  // A window being dragged to a new size sends many sizes; the plug-in is started again once no
  // new size came for this long.
  static constexpr int ResizeSettleMs = 200;
  static constexpr const char* Title = "Kelvara";

  explicit ViewerWindow(const ViewerOptions& options);
  ~ViewerWindow();
  ViewerWindow(const ViewerWindow&) = delete;
  ViewerWindow& operator=(const ViewerWindow&) = delete;

  // Opens the window, the sound and the plug-in list, then runs until Esc, Q or the window is
  // closed. Returns the exit status: 0, or 1 when the window cannot be opened, 2 for a plug-in
  // name or audio file that does not exist.
  int run();

 private:
  // The loop's calls (runner::PumpedWindow).
  bool finished() const override { return quit_; }
  void handleEvent(const SDL_Event& event) override;
  void eachRound(int64_t nowMs) override { followWindowSize(nowMs); }
  display::TickSchedule* tickSchedule() override { return &schedule_; }
  void tick(int64_t nowMs) override;
  runner::CrossFade* fade() override { return fade_.get(); }
  engine::PixelSink* frameSink() override { return overlay_.get(); }
  void frameShown(const runner::PluginRunner& plugin) override;
  // After a crash or a frame over the limit (the fade's line said so): the next plug-in (black
  // when there is no other).
  void currentDropped() override;

  runner::PluginRunner* plugin() const { return fade_ ? fade_->current() : nullptr; }
  // The shuffle's change, with a cross-fade, when it is due; and what the window shows follows
  // the fade (the name of a plug-in fading in, the current index once it is shown alone).
  void followShuffle(int64_t nowMs);
  // The index in the scan of the plug-in file; -1 when it is not listed.
  int indexOfFile(const std::string& file) const;

  bool open(int& status);
  void handleKey(SDL_Keycode key, int64_t pressedMs);

  // Starts plug-in `index` of the scan; when it fails, the next one in `direction` (+1, -1), so
  // that each failing plug-in is skipped with one line on stderr.
  void switchTo(int index, int direction, int64_t pressedMs = -1);
  void freePlugin() { fade_.reset(); }  // saves the settings of the plug-ins shown
  // Starts plug-in `index` of the scan at the window's size; false with a one-line reason.
  bool startPlugin(int index, std::string& error);
  void reportSkipped(int index, const std::string& reason) const;
  int findPlugin(const std::string& name) const;
  int pluginCount() const { return static_cast<int>(plugins_.size()); }
  int currentIndex() const { return std::max(current_, 0); }
  void windowResized();
  void followWindowSize(int64_t nowMs);
  void toggleFullscreen();
  void showSongTitle(int64_t nowMs);
  void nextCaptureDevice(int64_t nowMs);
  void reportStatistics() const;

  ViewerOptions options_;
  SDL_Window* window_ = nullptr;
  bool quit_ = false;
  int width_ = 0, height_ = 0;  // the window's drawable size in pixels
  int64_t resizedAtMs_ = -1;    // the last size change the plug-in has not followed yet
  std::unique_ptr<display::WindowSink> windowSink_;
  std::unique_ptr<OverlaySink> overlay_;
  display::TickSchedule schedule_{0, TickMs};
  int64_t startMs_ = 0;
  host::PluginShuffle shuffle_;
  std::string changingTo_;                           // the file of the last change begun
  const runner::PluginRunner* announced_ = nullptr;  // the plug-in fading in whose name is shown
  std::mt19937 random_{std::random_device{}()};

  // The plug-ins in scan order, the one chosen (-1: none yet) and the fade that runs it and the
  // next one (null: none runs). The plug-ins are freed before the capture they read and the
  // player object they were handed.
  std::vector<host::PluginEntry> plugins_;
  int current_ = -1;
  std::unique_ptr<runner::CrossFade> fade_;
  std::unique_ptr<desktop::LiveSongTitles> songs_;
  ViewerAudio audio_;

  // For KELVARA_VIEWER_STATISTICS: how long after a switch key the window answered (the new name
  // on black) and showed the new plug-in's first picture; the window's own cost per frame.
  struct SwitchTimes {
    int64_t count = 0;
    int64_t longestMs = 0;
    double totalMs = 0;
    std::string text() const;
  };
  static void recordSwitch(SwitchTimes& times, int64_t keyMs);
  struct Statistics {
    int64_t switchKeyMs = -1;  // the key of a switch whose first picture is not shown yet
    SwitchTimes feedback, firstPicture;
    int64_t frames = 0;
    int64_t pluginFrames = 0;
    double ownMs = 0;
    double pluginMs = 0;  // inside the plug-in's render, in its process
    double startedCpuMs = 0;
    int64_t startedMs = 0;
  } statistics_;
};

}  // namespace viewer
