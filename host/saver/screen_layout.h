#pragma once
// Which monitor shows the saver and which ones get black covers.
#include <vector>

namespace host {

struct MonitorBounds {
  int left = 0, top = 0, width = 0, height = 0;  // pixels, desktop coordinates
  bool operator==(const MonitorBounds&) const = default;
};

struct SaverLayout {
  int saverMonitor = 0;
  std::vector<int> blankMonitors;  // in the system's monitor order
  bool operator==(const SaverLayout&) const = default;
};

// displayNumber is the stored 0-based "Display number": a number past the last monitor, or a
// negative one (only possible by editing the file), uses monitor 0. With blanking on, every
// other monitor gets a cover.
SaverLayout planSaverScreens(int displayNumber, bool blankOthers, int monitorCount);

}  // namespace host
