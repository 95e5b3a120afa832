// ssKelvara: the screen saver program.
//   ssKelvara /s          the saver, full screen
//   ssKelvara /p ...      the preview: ends at once
//   ssKelvara [/c[:n]]    the settings dialog (also with any other parameter)
//   ssKelvara -root | -window-id ID [--plugin NAME]
//                         hack mode: draws into the root window, the window ID (decimal or 0x
//                         hex) or $XSCREENSAVER_WINDOW, as XScreenSaver runs its display modes
#include "startup.h"

int main(int argc, char** argv) { return host::runProgram(argc, argv); }
