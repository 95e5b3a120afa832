#pragma once
// The clock a colour, waveform or particle script reads as Time.
#include <cstdint>

namespace tavrix {

struct ScriptClock {
  bool started = false;     // false after every set-up
  uint32_t startTime = 0;   // tick count, ms

  // Seconds since the start, taken at the first frame after set-up: that frame's time with
  // RelativeTime, else 0 (so Time is the system's running time). The difference wraps as an
  // unsigned 32-bit number.
  double seconds(uint32_t now, bool relativeTime) {
    if (!started) {
      startTime = relativeTime ? now : 0;
      started = true;
    }
    return static_cast<uint32_t>(now - startTime) / 1000.0;
  }
};

}  // namespace tavrix
