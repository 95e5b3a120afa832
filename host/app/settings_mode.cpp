// Settings mode: the settings dialog as the program's main window.
#include <gtk/gtk.h>

#include <cstdio>

#include "message_box.h"
#include "settings/form_settings.h"
#include "settings/gtk/settings_view.h"
#include "startup.h"

namespace host {

int runSettingsMode() {
  // gtk_init_check returns false without a display, where gtk_init would end the process; the
  // status thus travels back to runProgram, which still closes the audio library.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "ssKelvara: the settings need a display (DISPLAY or WAYLAND_DISPLAY)\n");
    return 1;
  }
  g_set_application_name("Kelvara");
  setMessageBox([](const std::string& text) {
    // Passing the text through "%s" keeps a percent sign in it from being read as a format.
    // gtk_dialog_run blocks until the user answers.
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Kelvara");
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
  });
  TFormSettings form;
  form.OnMessage = showMessage;
  form.LoadSettings(true);
  SettingsView view(form);
  view.run();
  setMessageBox(nullptr);
  return 0;
}

}  // namespace host
