#pragma once
// Message boxes of the program: the text goes to stderr and to a box on screen. The default box
// is SDL's simple message box (error icon, one OK button), which needs no toolkit and gives up
// at once when there is no display. Settings mode installs a GTK one; tests install their own
// so that nothing waits for a click.
#include <functional>
#include <string>

namespace host {

using MessageBoxFunction = std::function<void(const std::string& text)>;

// Shows `text`; returns when the user has dismissed the box.
void showMessage(const std::string& text);
// Replaces the box shown by showMessage; null restores the SDL box.
void setMessageBox(MessageBoxFunction box);

}  // namespace host
