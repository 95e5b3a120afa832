#include "message_box.h"

#include <SDL.h>

#include <cstdio>

namespace host {

namespace {

MessageBoxFunction& installedBox() {
  static MessageBoxFunction box;
  return box;
}

void sdlMessageBox(const std::string& text) {
  // The box has no title of its own: the system's word for an error stands there.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", text.c_str(), nullptr);
}

}  // namespace

void showMessage(const std::string& text) {
  std::fprintf(stderr, "ssKelvara: %s\n", text.c_str());
  if (installedBox()) {
    installedBox()(text);
  } else {
    sdlMessageBox(text);
  }
}

void setMessageBox(MessageBoxFunction box) { installedBox() = std::move(box); }

}  // namespace host
