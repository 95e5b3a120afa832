#pragma once
// Shows engine frames in an SDL window through the window's own surface: on X11 that is a
// shared-memory image (MIT-SHM) that the display server copies to the screen, elsewhere memory
// that SDL hands to the compositor. The saver and the viewer run their plug-ins in processes of
// their own (isolation/plugin_process.h): each drawn frame is copied from shared memory into the
// surface through beginFrame and endFrame. keptFrame offers the surface itself to a plug-in the
// engine renders in this process, which then draws into it without a copy; no program renders a
// plug-in that way into a window today, only the tests do.
//
// Used from the thread that owns the window (SDL's video calls are not thread-safe). The window
// must outlive the sink.
#include <SDL.h>

#include "engine/bass_sfx.h"

namespace display {

class WindowSink : public engine::PixelSink {
 public:
  explicit WindowSink(SDL_Window* window) : window_(window) {}

  engine::KeptFrame keptFrame(int width, int height) override;
  uint32_t* beginFrame(int width, int height, int* pitch) override;
  void endFrame() override;

  int framesShown() const { return framesShown_; }

 private:
  // The window's surface locked for writing when it can take a width x height picture of
  // 0x00RRGGBB words; null otherwise.
  SDL_Surface* lockSurface(int width, int height);

  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;
  bool locked_ = false;
  int framesShown_ = 0;
};

}  // namespace display
