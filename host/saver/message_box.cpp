#include "message_box.h"

#include <SDL.h>
#include <gtk/gtk.h>

#include <cstdio>

namespace host {

namespace {

MessageBoxFunction& installedBox() {
  static MessageBoxFunction box;
  return box;
}

// The box has no title of its own: the system's word for an error stands there.
constexpr const char* BoxTitle = "Error";

bool sdlMessageBox(const std::string& text) {
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, BoxTitle, text.c_str(), nullptr) == 0;
}

// SDL gives up where it has neither zenity nor X core fonts; GTK, which the settings dialog
// needs anyway, draws its own. False without any display.
bool gtkMessageBox(const std::string& text) {
  if (!gtk_init_check(nullptr, nullptr)) return false;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), BoxTitle);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);  // over a full-screen saver
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();  // the box leaves the screen now
  return true;
}

}  // namespace

void showMessage(const std::string& text) {
  std::fprintf(stderr, "ssKelvara: %s\n", text.c_str());
  if (installedBox()) {
    installedBox()(text);
  } else if (!sdlMessageBox(text)) {
    gtkMessageBox(text);
  }
}

void setMessageBox(MessageBoxFunction box) { installedBox() = std::move(box); }

}  // namespace host
