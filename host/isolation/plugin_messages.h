#pragma once
// Messages between a host and the process that holds its plug-in (plug-in side: plugin_probe.cpp
// and plugin_process.cpp). Plain records: both sides are the same program.
#include <cstdint>

namespace isolation {

// The answer to loading a plug-in: 'H' loaded (name, kind, requiredData), 'F' refused (text
// says why).
struct LoadAnswer {
  char type = 0;
  int32_t kind = -1;
  uint32_t requiredData = 0;
  char text[1024] = {};
};

// Host to plug-in: 'R' render a frame (FrameData in shared memory), 'Q' save settings and end.
// Plug-in to host: 'D' frame drawn, 'B' settings saved, ending.
struct Command {
  char type = 0;
  int32_t drawn = 0;      // 'D': render's result
  double pluginMs = 0;    // 'D': time inside render
  double fadeMs = 0;      // 'D': time of the after-effect before the render
  // 'R': the host's frame clock for this frame in ns (platform::setFrameTime), or -1 for the
  // system's clocks. The plug-in's process has its own copy of the clock, set from this.
  int64_t frameTimeNs = -1;
};

// Loads `file` through the engine and answers on `socket`; the handle, or 0 when refused.
uint32_t loadAndAnswer(const char* file, int width, int height, int socket);

}  // namespace isolation
