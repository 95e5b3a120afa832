#pragma once
// Shows engine frames in an SDL window by writing straight into the window's surface: the
// engine's copy (fused with its after-effect) is the only copy before the picture goes to the
// display server.
#include <SDL.h>

#include "engine/bass_sfx.h"

namespace display {

class WindowSink : public engine::PixelSink {
 public:
  explicit WindowSink(SDL_Window* window) : window_(window) {}

  uint32_t* beginFrame(int width, int height, int* pitch) override;
  void endFrame() override;

  int framesShown() const { return framesShown_; }

 private:
  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;
  bool locked_ = false;
  int framesShown_ = 0;
};

}  // namespace display
