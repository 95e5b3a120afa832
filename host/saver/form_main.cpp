#include "form_main.h"

#include "form_blank.h"

namespace host {

TFormMain::TFormMain(const MonitorBounds& monitor) {
  window_ = SDL_CreateWindow("FormMain", monitor.left, monitor.top, monitor.width, monitor.height,
                             SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_HIDDEN);
  if (!window_) return;
  SDL_MaximizeWindow(window_);
  SDL_SetWindowPosition(window_, monitor.left, monitor.top);
  SDL_SetWindowSize(window_, monitor.width, monitor.height);
  SDL_ShowWindow(window_);
  paintBlack(window_);
}

TFormMain::~TFormMain() {
  if (window_) SDL_DestroyWindow(window_);
}

void TFormMain::handleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
    case SDL_KEYDOWN:
    case SDL_MOUSEBUTTONDOWN:
      Close();
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED &&
          event.window.windowID == SDL_GetWindowID(window_))
        paintBlack(window_);
      break;
    default:
      break;
  }
}

}  // namespace host
