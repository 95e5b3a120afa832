// Saver mode: the saver window on the chosen monitor, black covers on the others.
#include <SDL.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "form_blank.h"
#include "form_main.h"
#include "live_song_titles.h"
#include "screen_layout.h"
#include "settings/settings_file.h"
#include "startup.h"
#include "wayland_buffers.h"

namespace host {

namespace {

std::vector<MonitorBounds> monitors() {
  std::vector<MonitorBounds> found;
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(i, &bounds) != 0) break;
    found.push_back({bounds.x, bounds.y, bounds.w, bounds.h});
  }
  return found;
}

}  // namespace

int runSaverMode() {
  int displayNumber = 0;
  bool blankOthers = true;
  {
    const SettingsFile file;
    displayNumber = file.readInteger(settings_keys::DisplayNumber, 0);
    blankOthers = file.readBool(settings_keys::BlankOtherDisplays, true);
  }
  // The saver must not hold off the desktop's own blanking and power saving.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Black windows need no 3D driver: plain window surfaces.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  display::preferWayland();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "ssKelvara: no display for the saver: %s\n", SDL_GetError());
    return 1;
  }
  const std::vector<MonitorBounds> screens = monitors();
  if (screens.empty()) {
    std::fprintf(stderr, "ssKelvara: no monitor found: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  const SaverLayout layout =
      planSaverScreens(displayNumber, blankOthers, static_cast<int>(screens.size()));
  {
    desktop::LiveSongTitles titles;  // outlives the form, which frees the plug-in
    TFormMain form(screens[layout.saverMonitor]);
    if (!form.created()) {
      std::fprintf(stderr, "ssKelvara: cannot open the saver window: %s\n", SDL_GetError());
      SDL_Quit();
      return 1;
    }
    std::vector<std::unique_ptr<TFormBlank>> blanks(layout.blankMonitors.size());
    for (size_t i = 0; i < blanks.size(); ++i)
      blanks[i] = std::make_unique<TFormBlank>(screens[layout.blankMonitors[i]]);

    form.run([&](const SDL_Event& event) {
      if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        for (const auto& blank : blanks)
          if (SDL_GetWindowID(blank->window()) == event.window.windowID) blank->paint();
      }
    });
  }
  SDL_Quit();
  return 0;
}

}  // namespace host
