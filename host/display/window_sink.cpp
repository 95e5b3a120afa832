#include "window_sink.h"

#include <algorithm>

namespace display {
namespace {

// Marks a window surface that already holds the picture: SDL makes a new surface (without the
// mark) whenever the window's size changes, and the old memory is gone then.
int surfaceInUse;

}  // namespace

WindowSink::WindowSink(SDL_Window* window) : window_(window) {
  if (window_ && onWayland()) wayland_ = WaylandBuffers::create(window_);
}

SDL_Surface* WindowSink::lockSurface(int width, int height) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  // The engine writes 0x00RRGGBB words: only a 32-bit surface of that layout can take them.
  if (!surface || surface->format->BytesPerPixel != 4 || surface->format->Rmask != 0x00FF0000u ||
      surface->format->Gmask != 0x0000FF00u || surface->format->Bmask != 0x000000FFu) {
    return nullptr;
  }
  if (surface->w < width || surface->h < height) return nullptr;
  if (SDL_MUSTLOCK(surface)) {
    if (SDL_LockSurface(surface) != 0) return nullptr;
    locked_ = true;
  }
  surface_ = surface;
  return surface;
}

engine::KeptFrame WindowSink::keptFrame(int width, int height) {
  if (wayland_) return {};  // the buffers take turns: none keeps the last picture
  SDL_Surface* surface = lockSurface(width, height);
  if (!surface) return {};
  const bool fresh = surface->userdata != &surfaceInUse;
  surface->userdata = &surfaceInUse;
  return {static_cast<uint32_t*>(surface->pixels), surface->pitch / 4, fresh};
}

uint32_t* WindowSink::beginFrame(int width, int height, int* pitch) {
  if (wayland_) return wayland_->begin(width, height, pitch);
  SDL_Surface* surface = lockSurface(width, height);
  if (!surface) return nullptr;
  *pitch = surface->pitch / 4;
  return static_cast<uint32_t*>(surface->pixels);
}

void WindowSink::endFrame() {
  if (wayland_) {
    wayland_->present();
  } else {
    if (locked_) SDL_UnlockSurface(surface_);
    locked_ = false;
    // On X11 this returns once the display server has taken the picture (SDL waits for it), so
    // the memory may be written again at once.
    SDL_UpdateWindowSurface(window_);
  }
  ++framesShown_;
}

bool WindowSink::showShared(const engine::SharedPicture& picture) {
  if (!window_ || wayland_) return false;
  int width = 0, height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  if (picture.width != width || picture.height != height) return false;
  if (!sharedImagesTried_) {
    sharedImagesTried_ = true;
    sharedImages_ = X11SharedImages::create(window_);
  }
  if (!sharedImages_ || !sharedImages_->show(picture)) return false;
  ++framesShown_;
  return true;
}

void WindowSink::fillBlack() {
  if (!window_) return;
  if (wayland_) {
    int width = 0, height = 0, pitch = 0;
    SDL_GetWindowSize(window_, &width, &height);
    if (uint32_t* pixels = wayland_->begin(width, height, &pitch)) {
      std::fill_n(pixels, static_cast<size_t>(pitch) * height, 0u);
      wayland_->present();
    }
    return;
  }
  if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window_);
  }
}

}  // namespace display
