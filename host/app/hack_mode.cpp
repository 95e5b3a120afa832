// Hack mode: the saver in a window of XScreenSaver's (or another program's, or the root window).
// The daemon starts and ends the program, so nothing here waits for a user: messages go to
// stderr only, and a missing sound server leaves the picture quiet instead of ending the program.
#include <SDL.h>

#include <cstdio>

#include "audio/bass.h"
#include "foreign_window.h"
#include "form_main.h"
#include "live_song_titles.h"
#include "message_box.h"
#include "startup.h"

namespace host {

int runHackMode(const HackOptions& options) {
  std::string error;
  const auto foreign = display::ForeignWindow::open(options.windowId, error);
  if (!foreign) {
    std::fprintf(stderr, "ssKelvara: %s\n", error.c_str());
    return 1;
  }
  setMessageBox([](const std::string&) {});  // showMessage has written the line to stderr
  if (const std::string message = openAudioLibrary(BASS_GetVersion()); !message.empty())
    std::fprintf(stderr, "ssKelvara: %s The picture stays quiet.\n", message.c_str());

  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "ssKelvara: no display for the saver: %s\n", SDL_GetError());
    return 1;
  }
  int status = 0;
  {
    desktop::LiveSongTitles titles;
    TFormMain form(*foreign, options.plugin, options.cycleSeconds);
    if (form.created()) {
      form.run(nullptr);
      status = form.exitStatus();
    } else {
      std::fprintf(stderr, "ssKelvara: cannot draw into the window 0x%lx: %s\n", foreign->id(),
                   SDL_GetError());
      status = 1;
    }
  }
  SDL_Quit();
  return status;
}

}  // namespace host
