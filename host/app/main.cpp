// ssKelvara: the screen saver program.
//   ssKelvara /s          the saver, full screen
//   ssKelvara /p ...      the preview: ends at once
//   ssKelvara [/c[:n]]    the settings dialog (also with any other parameter)
#include "startup.h"

int main(int argc, char** argv) { return host::runProgram(argc, argv); }
