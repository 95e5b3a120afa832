/*
 * Covers a monitor with a black window drawn through SDL's window surface, painted once on
 * creation and again whenever paint is called.
 */
#include "form_blank.h"

namespace host {

void paintBlack(SDL_Window* window) {
  if (!window) return;
  if (SDL_Surface* surface = SDL_GetWindowSurface(window)) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window);
  }
}

TFormBlank::TFormBlank(const MonitorBounds& monitor) {
  window_ = SDL_CreateWindow("FormBlank", monitor.left, monitor.top, monitor.width,
                             monitor.height,
                             SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SHOWN);
  // Creation can fail; window_ then stays null, which paintBlack and the destructor both accept.
  if (!window_) return;
  SDL_SetWindowPosition(window_, monitor.left, monitor.top);
  SDL_SetWindowSize(window_, monitor.width, monitor.height);
  paint();
}

TFormBlank::~TFormBlank() {
  if (window_) SDL_DestroyWindow(window_);
}

}  // namespace host
