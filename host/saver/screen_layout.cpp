/*
 * Pure arithmetic on monitor indices: a number out of range falls back to the first monitor, and
 * the rest are listed when blanking is on.
 */
#include "screen_layout.h"

namespace host {

SaverLayout planSaverScreens(int displayNumber, bool blankOthers, int monitorCount) {
  SaverLayout layout;
  // With two monitors 1 stays 1, while 2 and -1 give 0.
  layout.saverMonitor = displayNumber > monitorCount - 1 || displayNumber < 0 ? 0 : displayNumber;
  if (blankOthers) {
    for (int monitor = 0; monitor < monitorCount; ++monitor)
      if (monitor != layout.saverMonitor) layout.blankMonitors.push_back(monitor);
  }
  return layout;
}

}  // namespace host
