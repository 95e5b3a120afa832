#pragma once
// A window another program owns (an XScreenSaver daemon's, or the root window) that the saver
// draws into. A connection of its own watches the window's size and whether it still exists, and
// an X error handler keeps the errors about a vanished window from ending the process (Xlib's
// default handler exits on any error).
#include <SDL.h>

#include <memory>
#include <optional>
#include <string>

namespace display {

class ForeignWindow {
 public:
  // Opens $DISPLAY and looks the window up (nullopt: the default screen's root window). Null,
  // with `error` set to one line, when there is no display or no such window.
  static std::unique_ptr<ForeignWindow> open(std::optional<unsigned long> id, std::string& error);
  ~ForeignWindow();
  ForeignWindow(const ForeignWindow&) = delete;
  ForeignWindow& operator=(const ForeignWindow&) = delete;

  unsigned long id() const { return id_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Wraps the window for SDL (video initialised). The SDL window never destroys the X window.
  // Installs the error handler first: SDL's own one ends the process.
  SDL_Window* wrap() const;

  enum class Change { Unchanged, Resized, Gone };
  // One round trip to the server: the window's current size, or Gone once it no longer exists
  // (also when drawing into it has failed since the last look).
  Change check();

 private:
  ForeignWindow() = default;
  void* display_ = nullptr;  // Display*
  unsigned long id_ = 0;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace display
