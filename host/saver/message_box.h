#pragma once
// Message boxes of the program: the text goes to stderr and to a box on screen. The default box
// is SDL's simple message box (error icon, one OK button); where SDL cannot show one (no zenity
// and no X core fonts), a GTK message dialog of the same kind. Without a display, stderr only.
// Settings mode installs a GTK one; tests install their own so that nothing waits for a click.
#include <functional>
#include <string>

namespace host {

using MessageBoxFunction = std::function<void(const std::string& text)>;

// Shows `text`; returns when the user has dismissed the box.
void showMessage(const std::string& text);
// Replaces the box shown by showMessage; null restores the SDL box.
void setMessageBox(MessageBoxFunction box);

}  // namespace host
