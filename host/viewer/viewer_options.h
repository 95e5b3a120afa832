#pragma once
// The command line of `kelvara`, the live viewer window.
#include <string>
#include <vector>

namespace viewer {

struct ViewerOptions {
  std::string plugin;       // display name, file name without extension, or path; empty: stored
  double cycleSeconds = 0;  // change to another plug-in this often; 0: as the settings say
  bool fullscreen = false;
  int width = 1280;  // window size in pixels
  int height = 720;
  std::string audioFile;  // analyse this file instead of capturing; empty: capture
  bool help = false;
  bool list = false;  // print the plug-ins in scan order and end
};

inline constexpr double LongestCycleSeconds = 24 * 3600;

// Reads the arguments after the program name. False with a one-line reason.
bool parseViewerOptions(const std::vector<std::string>& arguments, ViewerOptions& options,
                        std::string& error);

// The --help text.
std::string usageText();

}  // namespace viewer
