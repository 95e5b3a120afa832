#include "foreign_window.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <mutex>
#include <set>

namespace display {
namespace {

// Windows that an X request has reported missing, from any connection of the process.
std::mutex missingMutex;
std::set<unsigned long> missingWindows;

int recordError(Display*, XErrorEvent* error) {
  // A window that vanished shows up as BadWindow (window requests) or BadDrawable (drawing into
  // it). Any other error is about a request of SDL's that it can live without: ignored, as
  // ending the process would leave the daemon's screen black.
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    std::lock_guard lock(missingMutex);
    missingWindows.insert(error->resourceid);
  }
  return 0;
}

bool takeMissing(unsigned long id) {
  std::lock_guard lock(missingMutex);
  return missingWindows.erase(id) > 0;
}

}  // namespace

std::unique_ptr<ForeignWindow> ForeignWindow::open(std::optional<unsigned long> id,
                                                   std::string& error) {
  XSetErrorHandler(recordError);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    error = "cannot open the X display";
    return nullptr;
  }
  std::unique_ptr<ForeignWindow> window(new ForeignWindow);
  window->display_ = display;
  window->id_ = id ? *id : DefaultRootWindow(display);
  if (window->check() == Change::Gone) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%lx", window->id_);
    error = std::string("no X window ") + hex;
    return nullptr;
  }
  return window;
}

ForeignWindow::~ForeignWindow() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

SDL_Window* ForeignWindow::wrap() const {
  XSetErrorHandler(recordError);
  return SDL_CreateWindowFrom(reinterpret_cast<const void*>(id_));
}

ForeignWindow::Change ForeignWindow::check() {
  Display* display = static_cast<Display*>(display_);
  XWindowAttributes attributes{};
  const bool found = XGetWindowAttributes(display, id_, &attributes) != 0;
  if (takeMissing(id_) || !found) return Change::Gone;
  if (attributes.width == width_ && attributes.height == height_) return Change::Unchanged;
  width_ = attributes.width;
  height_ = attributes.height;
  return Change::Resized;
}

}  // namespace display
