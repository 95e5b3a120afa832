#include "window_sink.h"

namespace display {

uint32_t* WindowSink::beginFrame(int width, int height, int* pitch) {
  surface_ = SDL_GetWindowSurface(window_);
  // The engine writes 0x00RRGGBB words: only a 32-bit surface of that layout can take them.
  if (!surface_ || surface_->format->BytesPerPixel != 4 || surface_->format->Rmask != 0x00FF0000u ||
      surface_->format->Gmask != 0x0000FF00u || surface_->format->Bmask != 0x000000FFu) {
    return nullptr;
  }
  if (surface_->w < width || surface_->h < height) return nullptr;
  if (SDL_MUSTLOCK(surface_)) locked_ = SDL_LockSurface(surface_) == 0;
  *pitch = surface_->pitch / 4;
  return static_cast<uint32_t*>(surface_->pixels);
}

void WindowSink::endFrame() {
  if (locked_) SDL_UnlockSurface(surface_);
  locked_ = false;
  SDL_UpdateWindowSurface(window_);
  ++framesShown_;
}

}  // namespace display
