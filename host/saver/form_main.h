#pragma once
// TFormMain: the saver window on its monitor. On its first activation it hides the cursor and
// builds its session from the settings file (saver_session.h): the capture and the chosen
// plug-in. From then on it draws a frame every 33 ms until a key, a mouse movement of more than
// five pixels or a change of the active window ends it. With the shuffle on in the settings
// (plugin_shuffle.h) it changes to another plug-in every few minutes with a cross-fade
// (runner/cross_fade.h); input ends it during a fade as at any other time.
//
// Everything of the saver runs on the main thread: events and the render timer are taken in turn
// by run(), in the loop of the live windows (runner/frame_pump.h). The plug-in draws in a process
// of its own (runner::Placement::OwnProcess): the form asks for a frame at each tick and the loop
// shows it when it is drawn, one at a time, so frames never overlap and a slow frame merges the
// ticks it covers. Events are looked at every few milliseconds even while a plug-in never
// finishes its frame; one that crashes or takes over 2 s for a frame is dropped and the saver
// goes on black (with the shuffle on, the next plug-in starts at once instead).
//
// In hack mode the form draws into a window a screen-saver daemon owns: the daemon owns input and
// unblanking, so only SDL_QUIT (SIGTERM, SIGINT) ends it; the picture follows the window's size,
// and a window that vanishes ends the program with status 1.
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "deactivation.h"
#include "foreign_window.h"
#include "frame_pump.h"
#include "plugin_shuffle.h"
#include "saver_session.h"
#include "screen_layout.h"
#include "tick_schedule.h"
#include "window_sink.h"

namespace host {

class TFormMain : private runner::FadeWindow {
 public:
  static constexpr int TimerRendererInterval = 33;  // ms

  // FormCreate: records the cursor position; the window is created on the monitor, maximised,
  // then given exactly the monitor's bounds, and shown.
  explicit TFormMain(const MonitorBounds& monitor);
  // Hack mode, in `foreign` (kept alive by the caller). `plugin`: a plug-in's name or file name
  // to show instead of the stored choice (empty: the stored one). `cycleSeconds`: change to
  // another plug-in this often instead of as the settings say; 0: never.
  TFormMain(display::ForeignWindow& foreign, std::string plugin,
            std::optional<double> cycleSeconds = std::nullopt);
  // FormDestroy: ends the session (plug-in, then capture) and closes recording and output.
  ~TFormMain();
  TFormMain(const TFormMain&) = delete;
  TFormMain& operator=(const TFormMain&) = delete;

  // False when the window could not be created (SDL_GetError tells why).
  bool created() const { return window_ != nullptr; }
  SDL_Window* window() const { return window_; }
  bool closed() const { return closed_; }
  void Close() { closed_ = true; }
  int exitStatus() const { return exitStatus_; }

  // The message loop: events of every window of the program and the render timer, until the
  // form is closed. `otherWindow` sees each event after the saver's hook (the blank covers).
  void run(const std::function<void(const SDL_Event&)>& otherWindow);

  // The application's hook: sees the events of every window of the program.
  void DeactivateScrnSaver(const SDL_Event& event);
  void FormActivate();
  void FormKeyDown();
  void TimerRendererTimer();

 private:
  // The loop's calls (runner::PumpedWindow).
  bool finished() const override { return closed_; }
  void handleEvent(const SDL_Event& event) override;
  void eachRound(int64_t nowMs) override;
  display::TickSchedule* tickSchedule() override { return timerEnabled_ ? &schedule_ : nullptr; }
  void tick(int64_t /*nowMs*/) override { TimerRendererTimer(); }
  runner::CrossFade* fade() override { return session_ ? session_->fade() : nullptr; }
  engine::PixelSink* frameSink() override { return &sink_; }
  void frameShown(const runner::PluginRunner& plugin) override;
  // After a crash or a frame over the limit (the plug-in freed): the window painted black, and
  // with the shuffle on the next plug-in started.
  void currentDropped() override;

  runner::PluginRunner* plugin() const { return session_ ? session_->plugin() : nullptr; }
  void startShuffle(const SettingsFile& settings, const std::string& root);
  void changePlugin(int64_t nowMs);
  void countFades();

  void Start();
  void handleWindowEvent(const SDL_Event& event);
  void reportStatistics() const;
  void reportFirstFrame();
  bool startPlugin(const SettingsFile& settings, int width, int height);
  void followForeignWindow();

  SDL_Window* window_ = nullptr;
  bool closed_ = false;
  int exitStatus_ = 0;
  display::ForeignWindow* foreign_ = nullptr;  // hack mode
  std::function<void(const SDL_Event&)> otherWindow_;  // while run() runs
  std::string pluginChoice_;
  std::optional<double> cycleSeconds_;  // hack mode's --cycle
  PluginShuffle shuffle_;
  int64_t foreignCheckedMs_ = 0;
  bool firstActivation_ = true;
  bool timerEnabled_ = false;
  // Unknown on Wayland until the pointer enters one of the program's windows.
  std::optional<display::ScreenPoint> startCursor_;
  display::WindowSink sink_;
  display::TickSchedule schedule_;
  std::unique_ptr<SaverSession> session_;  // from the first activation on

  // A change of the active window closes the saver only when focus left the program's windows
  // altogether (not when it passed to a black cover): checked a moment after focus was lost.
  int64_t focusLostAtMs_ = -1;

  // Counted for KELVARA_SAVER_STATISTICS (measurements of the start and of the render loop).
  struct Statistics {
    int64_t ticks = 0;
    int64_t longestGapMs = 0;
    int64_t lastTickMs = -1;
    double pluginMs = 0;  // wall time inside the plug-in's render, in its process
    int64_t startedMs = 0;
    double startedCpuMs = 0;
    // Milestones of the start, in ms since the program was loaded.
    double startBeganMs = 0;     // first activation: the start sequence begins
    double captureOpenedMs = 0;  // settings read, capture running
    double pluginStartedMs = 0;  // the chosen plug-in created and started
    bool firstFrameReported = false;
    // Between pictures shown, in all and while two plug-ins draw (a change under way).
    int64_t lastShownMs = -1;
    int64_t longestShownGapMs = 0;
    int64_t longestChangeGapMs = 0;
    // Changes, and this process's processor time and pictures while fading.
    int64_t fades = 0;
    int64_t fadeFrames = 0;
    double fadeCpuMs = 0;
    bool fading = false;
    double fadeBeganCpuMs = 0;
    int64_t fadeBeganFrames = 0;
  } statistics_;
};

}  // namespace host
