#pragma once
// Kestrin's eleven keys in section "Kestrin" of the engine's settings file. Each is read and at
// once written back with a note of its range, so the file documents itself.
#include <cstdint>
#include <string>

namespace kestrin {

// Splat modes of a point.
enum Splat : int32_t { Single = 0, Diamond = 1, Super = 2 };
// How the sphere treats ring points and dots behind it.
enum Opacity : int32_t { Clear = 0, Translucent = 1, Opaque = 2 };

inline constexpr int32_t SpherePoints = 2500;

// All 0 (nothing drawn) until a settings file has been read.
struct Settings {
  int32_t dotsVisible = 0;        // 0/1 (default 1)
  int32_t dotsFuzzy = 0;          // 0/1: Single or Diamond (default 0)
  int32_t sphereVisible = 0;      // 0/1: the sphere and its lines (default 1)
  int32_t sphereNumlines = 0;     // 0..2500 lines a frame (default 0)
  int32_t spherePulse = 0;        // 0/1: the radius swells with the spectrum (default 0)
  int32_t sphereOpaque = 0;       // Opacity (default Opaque)
  int32_t sphereFuzzy = 0;        // Splat (default Single)
  int32_t ringsRedVisible = 0;    // 0/1 (default 1)
  int32_t ringsRedFuzzy = 0;      // Splat (default Single)
  int32_t ringsGreenVisible = 0;  // 0/1 (default 1)
  int32_t ringsGreenFuzzy = 0;    // Splat (default Single)
};

// Reads every key of `file` (a missing or empty key gives its default, a value outside its range
// is limited to it) and writes them all back with their notes, in table order.
Settings readAndWriteBack(const std::string& file);

}  // namespace kestrin
