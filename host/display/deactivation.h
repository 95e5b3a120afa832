#pragma once
// What ends the screen saver: a key, a change of the active window, or the mouse moving more
// than five pixels away (in either axis) from where it was when the saver started. Positions are
// screen coordinates, so the same rule holds over every monitor.
#include <cstdint>
#include <optional>

namespace display {

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

enum class InputKind { MouseMove, KeyDown, ActivationChange, Other };

struct InputEvent {
  InputKind kind = InputKind::Other;
  ScreenPoint position;  // for MouseMove
};

inline constexpr int MouseTolerancePixels = 5;

bool closesSaver(const InputEvent& event, ScreenPoint start);

// The same with a start that may not be known yet: a Wayland client learns where the pointer is
// only once it enters one of the client's windows. Then the first position reported becomes the
// start and closes nothing.
bool closesSaver(const InputEvent& event, std::optional<ScreenPoint>& start);

}  // namespace display
