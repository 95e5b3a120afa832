#pragma once
// TFormMain: the saver window on its monitor. For now a black, borderless, stay-on-top window
// that ends on a key or a mouse button; capture and the render loop come in here later (the
// start sequence, the 33 ms render timer, the mouse-movement rule).
#include <SDL.h>

#include "screen_layout.h"

namespace host {

class TFormMain {
 public:
  // Created on the monitor, maximised, then given exactly the monitor's bounds, and shown.
  explicit TFormMain(const MonitorBounds& monitor);
  ~TFormMain();
  TFormMain(const TFormMain&) = delete;
  TFormMain& operator=(const TFormMain&) = delete;

  // False when the window could not be created (SDL_GetError tells why).
  bool created() const { return window_ != nullptr; }
  SDL_Window* window() const { return window_; }
  bool closed() const { return closed_; }
  void Close() { closed_ = true; }

  // One event of any of the program's windows.
  void handleEvent(const SDL_Event& event);

 private:
  SDL_Window* window_ = nullptr;
  bool closed_ = false;
};

}  // namespace host
