/*
 * Creates borderless windows that cover a monitor, with separate paths for X11 and Wayland, and
 * keeps one black through a sink drawing into it.
 */
#include "form_blank.h"

#include "wayland_buffers.h"

namespace host {

SDL_Window* createMonitorWindow(const char* title, const MonitorBounds& monitor, Uint32 flags) {
  if (display::onWayland()) {
    // SDL asks for full screen on the output that holds the window's position.
    return SDL_CreateWindow(title, monitor.left, monitor.top, monitor.width, monitor.height,
                            SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  return SDL_CreateWindow(title, monitor.left, monitor.top, monitor.width, monitor.height,
                          SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | flags);
}

TFormBlank::TFormBlank(const MonitorBounds& monitor) {
  window_ = createMonitorWindow("FormBlank", monitor, SDL_WINDOW_SHOWN);
  // sink_ stays null here, so paint() may be called only when window() is not null.
  if (!window_) return;
  if (!display::onWayland()) {
    SDL_SetWindowPosition(window_, monitor.left, monitor.top);
    SDL_SetWindowSize(window_, monitor.width, monitor.height);
  }
  sink_ = std::make_unique<display::WindowSink>(window_);
  paint();
}

TFormBlank::~TFormBlank() {
  // The sink was made for this window, so it is released before the window is destroyed.
  sink_.reset();
  if (window_) SDL_DestroyWindow(window_);
}

}  // namespace host
