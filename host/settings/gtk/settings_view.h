#pragma once
// The settings dialog on screen: a GTK 3 window bound to a TFormSettings model. Every widget
// carries the name of the control it shows (gtk_widget_get_name: "ComboBoxChannel", ...); user
// changes go to the model's handlers and the widgets then show the model again.
//
// GTK must be initialised (gtk_init_check) before a view is created; everything runs on the
// GTK main thread.
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "settings/form_settings.h"

namespace host {

class SettingsView {
 public:
  explicit SettingsView(TFormSettings& form);
  ~SettingsView();
  SettingsView(const SettingsView&) = delete;
  SettingsView& operator=(const SettingsView&) = delete;

  GtkWidget* window() const;
  // The widget named `name` inside the window, or null.
  GtkWidget* find(const char* name) const;
  // Shows the window and runs the GTK main loop until the window closes: after "Save And Close"
  // (the settings saved) or through the window's close button (the file left as it was).
  void run();
  // True once "Save And Close" has saved and closed.
  bool saved() const;

  // Shows the model's current state (after the program changed it).
  void refresh();

 private:
  struct Widgets;
  std::unique_ptr<Widgets> widgets_;
};

// A modal GTK error message with one OK button; the text also goes to stderr.
void showGtkMessage(const std::string& text);

}  // namespace host
