#pragma once
// The per-frame arithmetic of Quenby: spectrum bands, the palette, the shader parameters and the
// per-pixel colour. Everything here is plain functions on plain data, so that the plug-in and its
// tests share one copy of each formula.
#include <array>
#include <cstdint>
#include <vector>

#include "visual_plugin.h"

namespace quenby {

// Three sums over both channels (left + right byte of each bin), each divided by
// bins x 512 = 65536, so each lies in [0, 0.996].
struct BandLevels {
  float low = 0;     // bins 0..127
  float middle = 0;  // bins 64..191
  float high = 0;    // bins 128..255
};
BandLevels measureBands(const FrameData& frame);

// Combine modes with the previous picture.
enum CombineMode : int32_t { SoftBlend = 0, Add = 1, Average = 2, Replace = 3 };

struct PaletteEntry {
  uint8_t red = 0, green = 0, blue = 0;
  uint8_t weight = 0;  // blend weight of mode SoftBlend, in 1/256
};
using Palette = std::array<PaletteEntry, 256>;

// Rebuilt every frame: bright at 0, dark at 127, bright again toward 255 with channels rotated.
Palette buildPalette(const BandLevels& bands, int32_t mode);

// The shader's floats. ripplePhase etc. are rebuilt from the bands every frame; twistSign and
// previousBass carry over from frame to frame.
struct ShaderParameters {
  float armsFactor = 0;    // a: arms / 2
  float twist = 0;         // b: signed bass, radians per radius unit
  float rippleDepth = 0;   // d
  float rippleScale = 8;   // e: radius units per radian of the inner sine
  float ripplePhase = 0;   // f
  float twistSign = 1;
  float previousBass = 0;
};
// Updates `parameters` for a new frame; a bass more than doubled since last frame reverses the
// twist.
void updateShaderParameters(ShaderParameters& parameters, const BandLevels& bands,
                            float halfArms);

// Radius (in pixels x zoom) and angle (radians, atan2 of column offset over row offset) of every
// pixel about the picture centre, row by row.
struct PolarPoint {
  float radius;
  float angle;
};
using PolarTable = std::vector<PolarPoint>;
// Rows are shared out over `threads` threads; the table is the same for any count.
PolarTable buildPolarTable(int32_t width, int32_t height, float zoom, int threads = 1);

// The 2 x 2 ordered dither: +0.25 where row and column parity agree, -0.25 where they differ.
double ditherOffset(int32_t row, int32_t column);

// Palette index 0..254 of one pixel, evaluated with the runtime's sin.
int exactPaletteIndex(const ShaderParameters& parameters, PolarPoint point, int32_t row,
                      int32_t column);

// The new pixel (top byte 0) from the old one and a palette entry.
uint32_t combine(uint32_t old, const PaletteEntry& entry, int32_t mode);

}  // namespace quenby
