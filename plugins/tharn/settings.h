#pragma once
// Tharn's ten keys in section "Tharn v1.1" of the engine's settings file.
#include <cstdint>

namespace tharn {

// All 0 until loadSettings runs; the defaults come from the settings reader.
struct Settings {
  int32_t raytraceFov = 0;          // field of view factor of the rays (20)
  int32_t brightnessMin = 0;        // texture brightness without a beat, 64 = unchanged (20)
  int32_t brightnessMax = 0;        // texture brightness reached on a beat (84)
  int32_t morphSpeed = 0;           // speed of the texture cross-fade and the shape wobble (150)
  int32_t bassCutoff = 0;           // spectrum bins below this index count as bass (2)
  int32_t bassFalloff = 0;          // depth over which the shade fades (40)
  int32_t radius1 = 0;              // swing of the camera position (60)
  int32_t radius2 = 0;              // swing of the camera target (80)
  int32_t directionChangeTime = 0;  // time units between jumps of the camera path (250)
  int32_t starshape = 0;            // depth of the star-shape wobble in percent (100)
};

// Each key as text (a missing key reads as its default) and then its leading decimal integer;
// anything else reads as 0.
Settings loadSettings(const char* file);
// The ten values with "%d", in the order of the struct.
void saveSettings(const char* file, const Settings& settings);

}  // namespace tharn
