#pragma once
// Quenby's four keys in section "Quenby Plugin" of the engine's settings file.
#include <cstdint>

namespace quenby {

// All 0 until loadSettings: the pattern is flat until then.
struct Settings {
  int32_t arms = 0;  // the angle factor of the pattern is arms / 2
  float zoom = 0;    // radius units per pixel; takes effect when the polar table is rebuilt
  int32_t mode = 0;  // CombineMode
  int32_t fps = 0;   // 0 = counter off

  float halfArms() const { return static_cast<float>(arms) * 0.5f; }
};

// Reads the keys; a missing key gives arms 3, zoom 2, mode 0, fps 0, and a mode outside 0..3
// becomes 0.
Settings loadSettings(const char* file);
void saveSettings(const char* file, const Settings& settings);

}  // namespace quenby
