#pragma once
// Hallix's keys in section "Hallix" of the engine's settings file, in the order they are read and
// written.
#include <cstdint>

namespace hallix {

struct Rgb {
  int32_t red, green, blue;  // 0..255 once read
};

struct Settings {
  Rgb leftLine{250, 255, 250};
  Rgb leftFill{37, 223, 32};
  Rgb rightLine{255, 255, 245};
  Rgb rightFill{209, 219, 21};
  int32_t leftFilledLines = 1;  // switches are on only when exactly 1
  int32_t rightFilledLines = 1;
  int32_t leftCircleScope = 1;
  int32_t rightCircleScope = 1;
  // Not 0: the circle scopes sit at the wander position; exactly 1: that position moves.
  int32_t moveAround = 1;
  int32_t useCycledColours = 1;
  Rgb leftCircle{0, 0, 255};  // used when not cycling
  Rgb rightCircle{0, 0, 255};
};

// Missing keys take the defaults above; colour components outside 0..255 are limited to it.
Settings loadSettings(const char* file);
void saveSettings(const char* file, const Settings& settings);

}  // namespace hallix
