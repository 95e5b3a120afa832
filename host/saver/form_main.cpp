#include "form_main.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "audio/bass.h"
#include "engine/bass_sfx.h"
#include "engine/frame_timing.h"
#include "engine/level_normaliser.h"
#include "form_blank.h"
#include "frame_pump.h"
#include "message_box.h"
#include "catalog/plugin_find.h"
#include "platform/app_folders.h"
#include "catalog/plugin_folders.h"
#include "settings/settings_file.h"

namespace host {
namespace {

constexpr int64_t FocusSettleMs = 200;

// Start-up figures count from the program's static initialisation, just after the loader.
const std::chrono::steady_clock::time_point programLoaded = std::chrono::steady_clock::now();

double msSinceProgramLoaded() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - programLoaded)
      .count();
}

bool statisticsWanted() { return std::getenv("KELVARA_SAVER_STATISTICS") != nullptr; }

int64_t nowMs() { return static_cast<int64_t>(SDL_GetTicks64()); }

display::ScreenPoint globalCursor() {
  display::ScreenPoint point;
  SDL_GetGlobalMouseState(&point.x, &point.y);
  return point;
}

}  // namespace

TFormMain::TFormMain(const MonitorBounds& monitor)
    : sink_(nullptr), schedule_(0, TimerRendererInterval) {
  // Wayland tells no client where the pointer is before it enters one of its windows.
  if (!display::onWayland()) startCursor_ = globalCursor();
  window_ = createMonitorWindow("FormMain", monitor, SDL_WINDOW_HIDDEN);
  if (!window_) return;
  if (!display::onWayland()) {
    SDL_MaximizeWindow(window_);
    SDL_SetWindowPosition(window_, monitor.left, monitor.top);
    SDL_SetWindowSize(window_, monitor.width, monitor.height);
    SDL_ShowWindow(window_);
  }
  sink_ = display::WindowSink(window_);
  sink_.fillBlack();
}

TFormMain::TFormMain(display::ForeignWindow& foreign, std::string plugin,
                     std::optional<double> cycleSeconds)
    : sink_(nullptr), schedule_(0, TimerRendererInterval) {
  pluginChoice_ = std::move(plugin);
  cycleSeconds_ = cycleSeconds;
  window_ = foreign.wrap();
  if (!window_) return;
  foreign_ = &foreign;
  sink_ = display::WindowSink(window_);
}

TFormMain::~TFormMain() {
  reportStatistics();
  // The window goes first: the user sees the saver end at once, also while a plug-in is still
  // starting for a change (the session waits for that start, then frees both plug-ins).
  sink_ = display::WindowSink(nullptr);
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  session_.reset();
  BASS_RecordFree();
  BASS_Free();
}

void TFormMain::run(const std::function<void(const SDL_Event&)>& otherWindow) {
  otherWindow_ = otherWindow;
  FormActivate();  // shown and active; a focus event may never come without a window manager
  runner::runFramePump(*this);
  otherWindow_ = nullptr;
}

void TFormMain::handleEvent(const SDL_Event& event) {
  DeactivateScrnSaver(event);
  handleWindowEvent(event);
  if (otherWindow_) otherWindow_(event);
}

void TFormMain::eachRound(int64_t /*nowMs*/) {
  if (foreign_) followForeignWindow();  // may take a round trip to the server, or a new start
  if (closed_) return;
  if (focusLostAtMs_ >= 0 && nowMs() - focusLostAtMs_ >= FocusSettleMs) {
    focusLostAtMs_ = -1;
    if (!SDL_GetKeyboardFocus()) Close();
  }
}

void TFormMain::DeactivateScrnSaver(const SDL_Event& event) {
  if (foreign_) {
    if (event.type == SDL_QUIT) Close();  // the daemon's SIGTERM (or a SIGINT)
    return;
  }
  display::InputEvent input;
  switch (event.type) {
    case SDL_MOUSEMOTION: {
      // Window coordinates to screen coordinates, whichever window the event is for.
      int left = 0, top = 0;
      if (SDL_Window* window = SDL_GetWindowFromID(event.motion.windowID))
        SDL_GetWindowPosition(window, &left, &top);
      input = {display::InputKind::MouseMove, {left + event.motion.x, top + event.motion.y}};
      break;
    }
    case SDL_KEYDOWN:
      input.kind = display::InputKind::KeyDown;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focusLostAtMs_ = nowMs();
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focusLostAtMs_ = -1;
      break;
    case SDL_QUIT:
      input.kind = display::InputKind::ActivationChange;
      break;
    default:
      break;
  }
  if (display::closesSaver(input, startCursor_)) Close();
}

void TFormMain::handleWindowEvent(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN && !foreign_) FormKeyDown();
  if (event.type != SDL_WINDOWEVENT || event.window.windowID != SDL_GetWindowID(window_)) return;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      FormActivate();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      // Without a running plug-in nothing else repaints the window.
      if (!plugin()) sink_.fillBlack();
      break;
    default:
      break;
  }
}

void TFormMain::FormActivate() {
  if (!firstActivation_ || !window_) return;
  firstActivation_ = false;
  Start();
}

void TFormMain::FormKeyDown() { Close(); }

void TFormMain::Start() {
  statistics_.startBeganMs = msSinceProgramLoaded();
  SDL_ShowCursor(SDL_DISABLE);
  const SettingsFile settings;
  engine::setLevelNormalisation(settings.readBool(settings_keys::NormaliseLevel, true));
  session_ = std::make_unique<SaverSession>();
  if (const std::string message = session_->openCapture(readCaptureChoice(settings), window_);
      !message.empty()) {
    showMessage(message);
    // The program ends when control returns to the loop; under a daemon it stays, quiet.
    if (!foreign_) Close();
  }
  statistics_.captureOpenedMs = msSinceProgramLoaded();

  SDL_PumpEvents();
  int width = 0, height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  const std::string root = pluginRoot(platform::programFolder());
  startShuffle(settings, root);
  if (!startPlugin(settings, width, height)) {
    showMessage(PluginStartErrorMessage);
    // The box had the keyboard; without a window manager to hand it back, the saver would read
    // the loss as an activation change and end.
    if (!foreign_) SDL_SetWindowInputFocus(window_);
  }
  statistics_.pluginStartedMs = msSinceProgramLoaded();
  timerEnabled_ = true;
  schedule_ = display::TickSchedule(nowMs(), TimerRendererInterval);
  shuffle_.restart(nowMs());
  statistics_.startedMs = nowMs();
  statistics_.startedCpuMs = runner::processCpuMs();
}

bool TFormMain::startPlugin(const SettingsFile& settings, int width, int height) {
  const std::string root = pluginRoot(platform::programFolder());
  if (!pluginChoice_.empty()) {
    if (const auto file = findPlugin(root, pluginChoice_))
      return session_->startPluginFile(*file, width, height);
    std::fprintf(stderr, "ssKelvara: no plug-in named \"%s\"; showing the stored choice\n",
                 pluginChoice_.c_str());
    pluginChoice_.clear();
  }
  return session_->startPlugin(settings, root, width, height);
}

void TFormMain::followForeignWindow() {
  // Once a tick is often enough to follow a resize; each look is one round trip to the server.
  const int64_t now = nowMs();
  if (now - foreignCheckedMs_ < TimerRendererInterval) return;
  foreignCheckedMs_ = now;
  switch (foreign_->check()) {
    case display::ForeignWindow::Change::Unchanged:
      return;
    case display::ForeignWindow::Change::Gone:
      std::fprintf(stderr, "ssKelvara: the window 0x%lx is gone\n", foreign_->id());
      exitStatus_ = 1;
      Close();
      return;
    case display::ForeignWindow::Change::Resized:
      break;
  }
  // SDL learns a foreign window's size only when it wraps it: wrap it anew, and start the
  // plug-in again at the new size.
  SDL_DestroyWindow(window_);
  window_ = foreign_->wrap();
  sink_ = display::WindowSink(window_);
  if (!window_) {
    std::fprintf(stderr, "ssKelvara: cannot draw into the window 0x%lx: %s\n", foreign_->id(),
                 SDL_GetError());
    exitStatus_ = 1;
    Close();
    return;
  }
  // The plug-in shown (not the stored choice: the shuffle may have changed it) starts again.
  if (plugin()) {
    const std::string file = session_->fade()->currentFile();
    session_->startPluginFile(file, foreign_->width(), foreign_->height());
  }
}

void TFormMain::startShuffle(const SettingsFile& settings, const std::string& root) {
  const ShuffleSettings stored = readShuffleSettings(settings);
  if (cycleSeconds_) {
    const int64_t periodMs = *cycleSeconds_ > 0 ? std::max<int64_t>(*cycleSeconds_ * 1000, 1) : 0;
    shuffle_ = PluginShuffle::every(periodMs, stored, root);
  } else {
    shuffle_ = PluginShuffle::fromSettings(stored, root);
  }
  session_->setAfterDropWords(shuffle_.on() ? "; changing to another plug-in"
                                            : "; the saver goes on black");
}

void TFormMain::changePlugin(int64_t now) {
  shuffle_.restart(now);
  runner::CrossFade* frames = fade();
  if (!frames) return;
  if (const auto next = shuffle_.next(frames->currentFile())) frames->change(*next);
}

// For the statistics: this process's processor time and the pictures shown while fading.
void TFormMain::countFades() {
  const runner::CrossFade* frames = fade();
  const bool fading = frames && frames->fading();
  Statistics& s = statistics_;
  if (fading == s.fading) return;
  s.fading = fading;
  const double cpuMs = runner::processCpuMs();
  const int64_t shown = sink_.framesShown();
  if (fading) {
    ++s.fades;
    s.fadeBeganCpuMs = cpuMs;
    s.fadeBeganFrames = shown;
  } else {
    s.fadeCpuMs += cpuMs - s.fadeBeganCpuMs;
    s.fadeFrames += shown - s.fadeBeganFrames;
  }
}

void TFormMain::TimerRendererTimer() {
  const int64_t now = nowMs();
  ++statistics_.ticks;
  if (statistics_.lastTickMs >= 0)
    statistics_.longestGapMs = std::max(statistics_.longestGapMs, now - statistics_.lastTickMs);
  statistics_.lastTickMs = now;
  runner::CrossFade* frames = fade();
  if (!frames) return;
  if (shuffle_.due(now) && !frames->changing()) changePlugin(now);
  // The plug-ins draw in their own processes; a frame still being drawn merges this tick.
  runner::requestFrames(*frames, session_->captureChannel(), now);
  countFades();
}

void TFormMain::frameShown(const runner::PluginRunner& plugin) {
  Statistics& s = statistics_;
  s.pluginMs += plugin.lastPluginMs();
  const int64_t now = nowMs();
  if (s.lastShownMs >= 0) {
    const int64_t gap = now - s.lastShownMs;
    s.longestShownGapMs = std::max(s.longestShownGapMs, gap);
    if (fade() && fade()->next()) s.longestChangeGapMs = std::max(s.longestChangeGapMs, gap);
  }
  s.lastShownMs = now;
  if (!s.firstFrameReported) reportFirstFrame();
}

void TFormMain::currentDropped() {
  // A plug-in that crashed or stopped answering is gone for this run (the fade has said so in
  // its line); the screen stays covered, black, until input ends the saver as usual, or until
  // the shuffle's next plug-in shows.
  sink_.fillBlack();
  statistics_.lastShownMs = -1;
  if (shuffle_.on()) changePlugin(nowMs());
}

void TFormMain::reportFirstFrame() {
  statistics_.firstFrameReported = true;
  if (!statisticsWanted()) return;
  const Statistics& s = statistics_;
  const double firstFrameMs = msSinceProgramLoaded();
  std::fprintf(stderr,
               "ssKelvara statistics: first frame %.1f ms after program start (start sequence "
               "from %.1f ms: settings and capture %.1f ms, plug-in %.1f ms, first tick and "
               "frame %.1f ms)\n",
               firstFrameMs, s.startBeganMs, s.captureOpenedMs - s.startBeganMs,
               s.pluginStartedMs - s.captureOpenedMs, firstFrameMs - s.pluginStartedMs);
}

// The plug-in renders in its own process: all of this process's processor time is the saver's
// own (capture, audio analysis, handing the picture to the display server, the event loop).
void TFormMain::reportStatistics() const {
  if (!statisticsWanted() || statistics_.startedMs == 0) return;
  const double wallMs = static_cast<double>(nowMs() - statistics_.startedMs);
  const double ownMs = runner::processCpuMs() - statistics_.startedCpuMs;
  const int64_t frames = sink_.framesShown();
  std::fprintf(stderr,
               "ssKelvara statistics: ticks %lld, frames %lld, seconds %.1f, longest gap %lld ms, "
               "process cpu %.0f ms, plug-in %.0f ms, own %.1f %% of a core, own %.2f ms per "
               "frame; longest gap between pictures %lld ms, during changes %lld ms; fades %lld, "
               "own %.2f ms per frame while fading\n",
               static_cast<long long>(statistics_.ticks), static_cast<long long>(frames),
               wallMs / 1000, static_cast<long long>(statistics_.longestGapMs), ownMs,
               statistics_.pluginMs,
               wallMs > 0 ? 100.0 * ownMs / wallMs : 0.0, frames > 0 ? ownMs / frames : 0.0,
               static_cast<long long>(statistics_.longestShownGapMs),
               static_cast<long long>(statistics_.longestChangeGapMs),
               static_cast<long long>(statistics_.fades),
               statistics_.fadeFrames > 0 ? statistics_.fadeCpuMs / statistics_.fadeFrames : 0.0);
}

}  // namespace host
