#pragma once
// TFormBlank: a black, borderless, stay-on-top window that only covers a monitor.
#include <SDL.h>

#include "screen_layout.h"

namespace host {

// Fills a window's client area with black.
void paintBlack(SDL_Window* window);

class TFormBlank {
 public:
  // Created on the monitor, shown, then given exactly the monitor's bounds.
  explicit TFormBlank(const MonitorBounds& monitor);
  ~TFormBlank();
  TFormBlank(const TFormBlank&) = delete;
  TFormBlank& operator=(const TFormBlank&) = delete;

  SDL_Window* window() const { return window_; }
  void paint() { paintBlack(window_); }

 private:
  SDL_Window* window_ = nullptr;
};

}  // namespace host
