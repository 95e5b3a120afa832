// kelvara: the live viewer window.
#include <cstdio>
#include <string>
#include <vector>

#include "viewer_options.h"
#include "viewer_window.h"

// Exit status 2 means the options were not understood. Help wins over the list when both are
// given, and neither opens a window.
int main(int argc, char** argv) {
  viewer::ViewerOptions options;
  std::string error;
  if (!viewer::parseViewerOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::fprintf(stderr, "kelvara: %s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(viewer::usageText().c_str(), stdout);
    return 0;
  }
  if (options.list) {
    // One plug-in per line, caption and file name separated by a tab.
    for (const auto& plugin : viewer::listPlugins())
      std::printf("%s\t%s\n", plugin.caption.c_str(), plugin.fileName.c_str());
    return 0;
  }
  viewer::ViewerWindow window(options);
  return window.run();
}
