#pragma once
// TFormBlank: a black, borderless, stay-on-top window that only covers a monitor.
#include <SDL.h>

#include <memory>

#include "screen_layout.h"
#include "window_sink.h"

namespace host {

// A window that covers the monitor: borderless and stay-on-top on X11, placed and sized to the
// monitor's bounds. `flags` adds SDL_WINDOW_HIDDEN or SDL_WINDOW_SHOWN. A Wayland client cannot
// place its windows: there the window asks for full screen on the monitor's output, shown at
// once (a surface that shows nothing yet is not mapped).
SDL_Window* createMonitorWindow(const char* title, const MonitorBounds& monitor, Uint32 flags);

class TFormBlank {
 public:
  // Created on the monitor, shown, then given exactly the monitor's bounds.
  explicit TFormBlank(const MonitorBounds& monitor);
  ~TFormBlank();
  TFormBlank(const TFormBlank&) = delete;
  TFormBlank& operator=(const TFormBlank&) = delete;

  SDL_Window* window() const { return window_; }
  void paint() { sink_->fillBlack(); }

 private:
  SDL_Window* window_ = nullptr;
  std::unique_ptr<display::WindowSink> sink_;
};

}  // namespace host
