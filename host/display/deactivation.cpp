/*
 * Decides whether an input event ends the saver; the overload with an optional start settles the
 * start, then defers to the other.
 */
#include "deactivation.h"

#include <cstdlib>

namespace display {

bool closesSaver(const InputEvent& event, ScreenPoint start) {
  switch (event.kind) {
    case InputKind::MouseMove:
      // Exactly the tolerance still counts as resting: from 1000, 1005 stays and 1006 closes.
      return std::abs(event.position.x - start.x) > MouseTolerancePixels ||
             std::abs(event.position.y - start.y) > MouseTolerancePixels;
    case InputKind::KeyDown:
    case InputKind::ActivationChange:
      return true;
    case InputKind::Other:
      return false;
  }
  return false;
}

bool closesSaver(const InputEvent& event, std::optional<ScreenPoint>& start) {
  if (event.kind == InputKind::MouseMove && !start) {
    start = event.position;
    return false;
  }
  // Without a start only events other than moves get here, and they ignore the position.
  return closesSaver(event, start.value_or(ScreenPoint{}));
}

}  // namespace display
