#include "viewer_window.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "catalog/plugin_find.h"
#include "engine/level_normaliser.h"
#include "platform/app_folders.h"
#include "settings/settings_file.h"
#include "wayland_buffers.h"

namespace viewer {
namespace {

int64_t nowMs() { return static_cast<int64_t>(SDL_GetTicks64()); }

const std::vector<std::string> HelpLines = {
    "Right / Left: next / previous plug-in",
    "R: random plug-in",
    "F or double-click: full screen on / off",
    "D: next capture device",
    "T: song title",
    "H: this help",
    "Esc or Q: quit",
};

// The first plug-in of that display name, ignoring case; -1 when there is none.
int findCaption(const std::vector<host::PluginEntry>& plugins, const std::string& name) {
  for (size_t i = 0; i < plugins.size(); ++i)
    if (!name.empty() && strcasecmp(plugins[i].caption.c_str(), name.c_str()) == 0) return static_cast<int>(i);
  return -1;
}

}  // namespace

std::string pluginRoot() { return host::pluginRoot(platform::programFolder()); }

std::vector<host::PluginEntry> listPlugins() {
  std::vector<host::PluginEntry> plugins;
  host::scanPluginFolders(pluginRoot(), [&](const host::PluginEntry& plugin) {
    plugins.push_back(plugin);
    return true;
  });
  return plugins;
}

std::string ViewerWindow::SwitchTimes::text() const {
  if (count == 0) return "(no switch)";
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "mean %.0f ms, longest %lld ms over %lld", totalMs / count,
                static_cast<long long>(longestMs), static_cast<long long>(count));
  return buffer;
}

ViewerWindow::ViewerWindow(const ViewerOptions& options) : options_(options) {}

ViewerWindow::~ViewerWindow() {
  // Freeing the plug-in saves its settings; it goes before the capture and the player object.
  freePlugin();
  songs_.reset();
  overlay_.reset();
  windowSink_.reset();
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

int ViewerWindow::run() {
  int status = 0;
  if (!open(status)) return status;
  runner::runFramePump(*this);
  reportStatistics();
  return 0;
}

bool ViewerWindow::open(int& status) {
  status = 1;
  // Plain window surfaces, as the saver uses: the engine copies each frame straight into them.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  display::preferWayland();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "kelvara: no display for the window: %s\n", SDL_GetError());
    return false;
  }
  if (!options_.audioFile.empty()) {
    std::string error;
    if (!audio_.openFile(options_.audioFile, error)) {
      std::fprintf(stderr, "kelvara: %s\n", error.c_str());
      status = 2;
      return false;
    }
  } else if (std::string error; !audio_.openServer(error)) {
    std::fprintf(stderr,
                 "kelvara: %s; the window stays black (D tries again; --audio FILE shows a "
                 "file's sound)\n",
                 error.c_str());
  }
  // As in the saver: quiet music is raised unless the settings turned that off.
  engine::setLevelNormalisation(
      host::SettingsFile().readBool(host::settings_keys::NormaliseLevel, true));
  plugins_ = listPlugins();
  // The stored choice, as the saver finds it: the first plug-in of that name, else the first.
  int first = findCaption(plugins_, host::SettingsFile().readString(host::settings_keys::ActivePlugin, ""));
  if (!options_.plugin.empty()) {
    first = findPlugin(options_.plugin);
    if (first < 0) {
      std::fprintf(stderr, "kelvara: no plug-in named \"%s\" (kelvara --list shows them)\n",
                   options_.plugin.c_str());
      status = 2;
      return false;
    }
  }
  if (pluginCount() == 0)
    std::fprintf(stderr, "kelvara: no plug-ins found under %s\n", pluginRoot().c_str());

  const Uint32 flags = SDL_WINDOW_RESIZABLE | (options_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  window_ = SDL_CreateWindow(Title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                             options_.width, options_.height, flags);
  if (!window_) {
    std::fprintf(stderr, "kelvara: cannot open the window: %s\n", SDL_GetError());
    return false;
  }
  if (options_.fullscreen) SDL_ShowCursor(SDL_DISABLE);
  SDL_GetWindowSize(window_, &width_, &height_);
  windowSink_ = std::make_unique<display::WindowSink>(window_);
  overlay_ = std::make_unique<OverlaySink>(*windowSink_);

  if (audio_.serverOpen()) {
    if (const std::string message = audio_.startStoredCapture(); !message.empty())
      std::fprintf(stderr, "kelvara: %s\n", message.c_str());
  }
  songs_ = std::make_unique<desktop::LiveSongTitles>();

  startMs_ = nowMs();
  statistics_.startedMs = startMs_;
  statistics_.startedCpuMs = runner::processCpuMs();
  schedule_ = display::TickSchedule(startMs_, TickMs);
  const host::ShuffleSettings stored = host::readShuffleSettings(host::SettingsFile());
  shuffle_ = options_.cycleSeconds > 0
                 ? host::PluginShuffle::every(
                       std::max<int64_t>(static_cast<int64_t>(options_.cycleSeconds * 1000), 1),
                       stored, pluginRoot())
                 : host::PluginShuffle::fromSettings(stored, pluginRoot());
  switchTo(std::max(first, 0), +1);
  status = 0;
  return true;
}

int ViewerWindow::findPlugin(const std::string& name) const {
  // In the catalog's order (catalog/plugin_find.h), among the plug-ins of the list.
  const auto file = host::findPlugin(plugins_, name);
  for (size_t i = 0; file && i < plugins_.size(); ++i)
    if (plugins_[i].fileName == *file) return static_cast<int>(i);
  return -1;
}

bool ViewerWindow::startPlugin(int index, std::string& error) {
  freePlugin();
  fade_ = std::make_unique<runner::CrossFade>(
      runner::Placement::OwnProcess, width_, height_,
      [](const std::string& line) { std::fprintf(stderr, "kelvara: %s\n", line.c_str()); });
  // A plug-in late for a frame during a fade does not hold back the window's picture.
  fade_->setMixWaitMs(runner::CrossFade::LiveMixWaitMs);
  fade_->setAfterDropWords(pluginCount() > 1 ? "; showing the next one" : "; the window goes on black");
  announced_ = nullptr;
  if (!fade_->start(plugins_[index].fileName, error)) {
    fade_.reset();
    return false;
  }
  // The new plug-in draws its first picture at once, not at the next tick.
  schedule_ = display::TickSchedule(nowMs() - TickMs, TickMs);
  return true;
}

void ViewerWindow::reportSkipped(int index, const std::string& reason) const {
  std::fprintf(stderr, "kelvara: skipping %s: %s\n", plugins_[index].caption.c_str(), reason.c_str());
}

void ViewerWindow::switchTo(int index, int direction, int64_t pressedMs) {
  const int count = pluginCount();
  if (count == 0) return;
  const int64_t now = nowMs();
  shuffle_.restart(now);
  for (int tries = 0; tries < count; ++tries) {
    const int item = ((index + tries * direction) % count + count) % count;
    current_ = item;
    const std::string caption = plugins_[item].caption;
    if (!audio_.hasSound()) {
      // Without a sound there is nothing to draw from: the choice waits for D to connect.
      overlay_->show(OverlaySink::PluginName, {caption + " (no sound)"}, now + NameShownMs);
      return;
    }
    // At once a black picture with the new name: loading a plug-in and its first picture (tables
    // built for the window size) can take longer than a key should wait for an answer.
    overlay_->show(OverlaySink::PluginName, {caption}, now + NameShownMs);
    overlay_->presentBlack(width_, height_);
    if (pressedMs >= 0 && tries == 0) recordSwitch(statistics_.feedback, pressedMs);
    // The old plug-in is freed (its settings saved) before the next one is loaded.
    freePlugin();
    std::string reason;
    if (startPlugin(item, reason)) {
      std::printf("kelvara: %s\n", caption.c_str());
      std::fflush(stdout);
      statistics_.switchKeyMs = pressedMs;
      return;
    }
    reportSkipped(item, reason);
  }
  overlay_->show(OverlaySink::Status, {"No plug-in starts"}, now + StatusShownMs);
}

void ViewerWindow::handleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_KEYDOWN:
      if (!event.key.repeat) handleKey(event.key.keysym.sym, event.key.timestamp);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT && event.button.clicks == 2) toggleFullscreen();
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) windowResized();
      break;
    default:
      break;
  }
}

void ViewerWindow::handleKey(SDL_Keycode key, int64_t pressedMs) {
  const int64_t now = nowMs();
  switch (key) {
    case SDLK_ESCAPE:
    case SDLK_q:
      quit_ = true;
      break;
    case SDLK_RIGHT:
      switchTo(currentIndex() + 1, +1, pressedMs);
      break;
    case SDLK_LEFT:
      switchTo(currentIndex() - 1, -1, pressedMs);
      break;
    case SDLK_r:
      if (const int count = pluginCount(); count > 1) {
        // Any other plug-in: a step of 1 .. count - 1 from the current one.
        std::uniform_int_distribution<int> step(1, count - 1);
        switchTo(currentIndex() + step(random_), +1, pressedMs);
      }
      break;
    case SDLK_f:
      toggleFullscreen();
      break;
    case SDLK_d:
      nextCaptureDevice(now);
      break;
    case SDLK_t:
      showSongTitle(now);
      break;
    case SDLK_h:
      if (overlay_->showing(OverlaySink::Help)) overlay_->hide(OverlaySink::Help);
      else overlay_->show(OverlaySink::Help, HelpLines, -1);
      break;
    default:
      break;
  }
}

void ViewerWindow::tick(int64_t now) {
  overlay_->setTime(now);
  audio_.setTime(now - startMs_);
  ++statistics_.frames;
  if (!fade_) {
    overlay_->presentBlack(width_, height_);
    return;
  }
  // The plug-ins draw in their own processes; a frame still being drawn merges this tick.
  const auto started = std::chrono::steady_clock::now();
  if (shuffle_.due(now) && !fade_->changing()) {
    shuffle_.restart(now);
    if (const auto next = shuffle_.next(fade_->currentFile()); next && fade_->change(*next))
      changingTo_ = *next;
  }
  runner::requestFrames(*fade_, audio_.channel(), now);
  statistics_.ownMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  followShuffle(now);
  if (!plugin()) overlay_->presentBlack(width_, height_);
}

void ViewerWindow::followShuffle(int64_t now) {
  if (const runner::PluginRunner* next = fade_->next(); next && next != announced_) {
    announced_ = next;
    const int index = indexOfFile(changingTo_);
    const std::string caption = index >= 0 ? plugins_[index].caption : next->name();
    std::printf("kelvara: %s\n", caption.c_str());
    std::fflush(stdout);
    overlay_->show(OverlaySink::PluginName, {caption}, now + NameShownMs);
  }
  // Once the fade is over, the keys step on from the plug-in shown.
  if (const int shown = indexOfFile(fade_->currentFile()); shown >= 0) current_ = shown;
}

int ViewerWindow::indexOfFile(const std::string& file) const {
  for (int i = 0; i < pluginCount(); ++i)
    if (plugins_[i].fileName == file) return i;
  return -1;
}

void ViewerWindow::frameShown(const runner::PluginRunner& plugin) {
  statistics_.pluginMs += plugin.lastPluginMs();
  statistics_.ownMs += plugin.lastShowMs();
  ++statistics_.pluginFrames;
  if (statistics_.switchKeyMs >= 0) {
    recordSwitch(statistics_.firstPicture, statistics_.switchKeyMs);
    statistics_.switchKeyMs = -1;
  }
}

void ViewerWindow::currentDropped() {
  const std::string caption = plugins_[currentIndex()].caption;
  const bool another = pluginCount() > 1;
  freePlugin();
  if (another) {
    switchTo(currentIndex() + 1, +1);
  } else {
    overlay_->show(OverlaySink::Status, {caption + " stopped"}, nowMs() + StatusShownMs);
    overlay_->presentBlack(width_, height_);
  }
}

void ViewerWindow::recordSwitch(SwitchTimes& times, int64_t keyMs) {
  const int64_t took = nowMs() - keyMs;
  times.longestMs = std::max(times.longestMs, took);
  times.totalMs += static_cast<double>(took);
  ++times.count;
}

void ViewerWindow::windowResized() {
  SDL_GetWindowSize(window_, &width_, &height_);
  resizedAtMs_ = nowMs();
}

void ViewerWindow::followWindowSize(int64_t now) {
  if (resizedAtMs_ < 0 || now - resizedAtMs_ < ResizeSettleMs) return;
  resizedAtMs_ = -1;
  // A process draws at the size it was started with (its picture lies in shared memory of that
  // size): at a new size the plug-in starts again, its settings saved and read back.
  const runner::PluginRunner* shown = plugin();
  if (!shown || (shown->width() == std::max(width_, 1) && shown->height() == std::max(height_, 1)))
    return;
  freePlugin();
  if (std::string reason; !startPlugin(current_, reason)) {
    reportSkipped(current_, reason);
    switchTo(current_ + 1, +1);
  }
}

void ViewerWindow::toggleFullscreen() {
  const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);  // no pointer over the picture full screen
  windowResized();  // the size event may come later
}

void ViewerWindow::showSongTitle(int64_t nowMs) {
  engine::SongTitleQuery& songs = songs_->query();
  const char* title = songs.getText("currentsongtitle");
  const char* author = songs.getText("currentsongauthor");
  std::string text = "No song title from the desktop's players";
  if (title) text = author ? std::string(author) + " - " + title : std::string(title);
  songs.releaseText(title);
  songs.releaseText(author);
  overlay_->show(OverlaySink::Status, {text}, nowMs + StatusShownMs);
}

void ViewerWindow::nextCaptureDevice(int64_t nowMs) {
  std::string text;
  if (!options_.audioFile.empty()) {
    text = "Showing the sound of " + audio_.fileName();
  } else if (!audio_.serverOpen()) {
    std::string error;
    if (audio_.openServer(error)) {
      text = audio_.startDefaultDevice();
      if (!plugin()) switchTo(currentIndex(), +1);
    } else {
      text = "No sound server";
    }
  } else {
    const bool wasSilent = !audio_.hasSound();
    text = audio_.nextDevice();
    if (wasSilent && !plugin()) switchTo(currentIndex(), +1);
  }
  std::fprintf(stderr, "kelvara: %s\n", text.c_str());
  overlay_->show(OverlaySink::Status, {text}, nowMs + StatusShownMs);
}

void ViewerWindow::reportStatistics() const {
  if (!std::getenv("KELVARA_VIEWER_STATISTICS") || statistics_.frames == 0) return;
  const double wallMs = static_cast<double>(nowMs() - statistics_.startedMs);
  const double cpuMs = runner::processCpuMs() - statistics_.startedCpuMs;
  // Own cost: each frame's time on the clock for the sound analysis and the hand-over to the
  // plug-in's process, and for the hand-over to the display server (a copy with the overlay while
  // a text is shown); and this process's processor time (capture thread included) per frame. The
  // plug-in renders in a process of its own, so none of that time is the plug-in's.
  std::fprintf(stderr,
               "kelvara statistics: frames %lld in %.1f s, plug-in %.0f ms; own cost per frame "
               "%.2f ms, process cpu outside the plug-in %.2f ms per frame; after a switch key: "
               "name on black %s, the new plug-in's first picture %s\n",
               static_cast<long long>(statistics_.frames), wallMs / 1000, statistics_.pluginMs,
               statistics_.pluginFrames ? statistics_.ownMs / statistics_.pluginFrames : 0.0,
               cpuMs / static_cast<double>(statistics_.frames),
               statistics_.feedback.text().c_str(), statistics_.firstPicture.text().c_str());
}

}  // namespace viewer
