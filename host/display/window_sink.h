#pragma once
// Shows engine frames in an SDL window through the window's own surface: on X11 that is a
// shared-memory image (MIT-SHM) that the display server copies to the screen, elsewhere memory
// that SDL hands to the compositor. The surface keeps its content between frames, so the engine
// keeps the plug-in's picture in it and the plug-in draws straight into it: no copy on our side.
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
