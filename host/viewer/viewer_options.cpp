/*
 * Turns the viewer's command line into a ViewerOptions and supplies the help text. The parser
 * makes one pass from left to right, writing each accepted option straight into the caller's
 * struct, so options not given keep the values it came with and a repeated one takes its last
 * value. The first bad argument ends the pass with a reason in `error`; what was stored before it
 * stays.
 */
#include "viewer_options.h"

#include "platform/command_line.h"

namespace viewer {

// The default size is written out here by hand, so it has to change together with the width and
// height defaults in ViewerOptions.
std::string usageText() {
  return "Usage: kelvara [OPTION]...\n"
         "Shows a Kelvara visualization plug-in live in a window, drawn from what the desktop\n"
         "plays (the capture chosen in the saver's settings; by default the monitor of the\n"
         "default output).\n"
         "\n"
         "  --plugin NAME     start with this plug-in (display name, file name or path)\n"
         "  --cycle SECONDS   change to another plug-in every SECONDS, with a cross-fade\n"
         "  --fullscreen      start full screen\n"
         "  --size WxH        window size (default 1280x720)\n"
         "  --audio FILE      show the analysis of an audio file instead of the capture\n"
         "  --list            print the plug-ins in the order the keys step through them\n"
         "  --help            show this text\n"
         "\n"
         "Keys: Right/Left next/previous plug-in, R random plug-in, F or double-click full\n"
         "screen, D next capture device, T song title, H help, Esc or Q quit.\n";
}

bool parseViewerOptions(const std::vector<std::string>& arguments, ViewerOptions& options,
                        std::string& error) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    // The options that take a value accept it as the next argument or after '='.
    std::string value;
    bool hasValue = false;
    std::string name = option;
    // Only the first '=' splits, so "--audio=a=b.wav" gives the value "a=b.wav". A single-dash
    // argument is never split: "-h=1" ends up as an unknown option.
    if (const size_t equals = option.find('='); option.rfind("--", 0) == 0 && equals != std::string::npos) {
      name = option.substr(0, equals);
      value = option.substr(equals + 1);
      hasValue = true;
    }
    const auto takeValue = [&]() {
      if (hasValue) return true;
      if (i + 1 >= arguments.size()) {
        error = name + " needs a value";
        return false;
      }
      // Advancing the loop's own index keeps the value from being read as an option next. Whatever
      // follows is taken, even with leading dashes: "--plugin --list" asks for a plug-in called
      // "--list".
      value = arguments[++i];
      return true;
    };
    const bool flag = name == "--help" || name == "-h" || name == "--list" || name == "--fullscreen";
    if (flag && hasValue) {
      error = name + " takes no value";
      return false;
    }
    if (name == "--help" || name == "-h") {
      // Parsing goes on after this, so "--help --bogus" still fails.
      options.help = true;
    } else if (name == "--list") {
      options.list = true;
    } else if (name == "--fullscreen") {
      options.fullscreen = true;
    } else if (name == "--plugin") {
      if (!takeValue()) return false;
      if (value.empty()) {
        error = "--plugin needs a name";
        return false;
      }
      options.plugin = value;
    } else if (name == "--audio") {
      if (!takeValue()) return false;
      if (value.empty()) {
        error = "--audio needs a file";
        return false;
      }
      options.audioFile = value;
    } else if (name == "--cycle") {
      if (!takeValue()) return false;
      double seconds = 0;
      if (!platform::parseNumber(value, seconds) || seconds <= 0 || seconds > LongestCycleSeconds) {
        // The 86400 repeats LongestCycleSeconds (24 * 3600) as text; change both together.
        error = "--cycle takes a number of seconds above 0 and up to 86400, not \"" + value + "\"";
        return false;
      }
      options.cycleSeconds = seconds;
    } else if (name == "--size") {
      if (!takeValue()) return false;
      if (!platform::parseSize(value, options.width, options.height)) {
        error = "--size takes WIDTHxHEIGHT, each 1 to 16384, not \"" + value + "\"";
        return false;
      }
    } else {
      error = "unknown option \"" + option + "\" (try --help)";
      return false;
    }
  }
  return true;
}

}  // namespace viewer
