#pragma once
// Lumbrix: a 256 x 256 field of 16-bit intensities that is warped, blurred and faded every frame,
// grey sprites stamped into it in slowly moving patterns, larger pictures drifting through, all
// shown through a 2048-colour palette rebuilt from the music, centred and mirrored to fill any
// frame.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "visual_plugin.h"

namespace lumbrix {

inline constexpr int FieldSide = 256;
// 65536 cells: a cell index is one 16-bit number, so every wrap is a mask.
inline constexpr int FieldCells = FieldSide * FieldSide;
inline constexpr int PaletteSize = 2048;
inline constexpr int Bands = 8;
inline constexpr size_t MaxSprites = 200;
inline constexpr size_t MaxPictures = 100;
inline constexpr int PictureSlots = 3;

using Field = std::array<uint16_t, FieldCells>;  // index = row x 256 + column
using Palette = std::array<uint32_t, PaletteSize>;

// A grey picture read from a 24-bit bitmap: values 0..65280, rows top first.
struct GreyPicture {
  int32_t width = 0, height = 0;
  std::vector<uint16_t> grey;  // width x height
};

// p[0..7] are the band ratios, p[8..10] the colour phases (radians).
struct Parameters {
  std::array<float, 11> p{1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0};
};

enum class PatternKind : uint8_t { Ring, Bar, Circle, DriftingPicture };

// One stamping pattern. Durations are in ticks of 25 ms; start is the tick count in ms.
struct Pattern {
  PatternKind kind = PatternKind::Ring;
  int32_t entry = -1;  // index into the sprite or picture list; -1 when the list was empty
  int32_t fadeIn = 0, hold = 0, fadeOut = 0;
  int32_t phase = 1;  // 1 fade-in, 2 hold, 3 fade-out
  uint32_t startTick = 0;
  double phi1 = 0, phi2 = 0;           // radians
  double r1 = 0, r2 = 0, s1 = 0, s2 = 0;  // periods in ticks (or sprites per radian for s)
};

struct State {
  std::array<Field, 2> fields{};
  int current = 0;  // fields[current] is the field shown (A); the other one is B
  Palette palette{};
  std::array<float, Bands> peak{1, 1, 1, 1, 1, 1, 1, 1};  // band sums, 0..4080
  Parameters parameters;
  uint32_t frameCounter = 0;
  std::vector<GreyPicture> sprites;
  std::vector<GreyPicture> pictures;
  std::optional<Pattern> ring, bar, circle;
  std::array<std::optional<Pattern>, PictureSlots> drifting;

  Field& fieldA() { return fields[current]; }
  Field& fieldB() { return fields[1 - current]; }
};

// --- grey_picture.cpp
// A 24-bit bottom-up bitmap as grey values; nothing when the file cannot be read whole, is not a
// regular file, or is wider or taller than MaxPictureSide.
inline constexpr int32_t MaxPictureSide = 512;
std::optional<GreyPicture> loadGreyPicture(const std::string& file);
// The pictures of `folder` whose names match `mask`, in listing order, at most `limit` of them;
// files that do not load are skipped.
std::vector<GreyPicture> loadGreyPictures(const std::string& folder, const char* mask,
                                          size_t limit);

// --- bands.cpp
// Peaks and ratios of the eight bands of 8 bins (both channels), then the colour phases.
void updateBands(State& state, const FrameData& frame);
void advanceColourPhases(Parameters& parameters);

// --- palette.cpp
void buildPalette(const Parameters& parameters, Palette& palette);

// --- warps.cpp
enum class Warp : uint8_t { Swirl, Spin, Wobble };

// Destination (R, C) reads source row (P >> 16) & 255 and column (Q >> 16) & 255 with
// P = P0 + R dPr + C dPc and Q = Q0 + R dQr + C dQc in 16.16 fixed point.
struct WarpCoefficients {
  int32_t dPr, dPc, dQr, dQc, P0, Q0;
  bool operator==(const WarpCoefficients&) const = default;
};

// Swirl for frames 0..299 of every 1000, spin for 300..599, wobble for 600..999.
Warp warpForFrame(uint32_t frameCounter);
// t: the tick count in ticks of 25 ms.
WarpCoefficients warpCoefficients(Warp warp, double t, const Parameters& parameters);
// Every cell of `to` from the blurred, faded source cell of `from`.
void applyWarp(const WarpCoefficients& warp, const Field& from, Field& to);

// --- patterns.cpp
// Makes a pattern with its random draws; `listSize` is the length of the list it picks from.
Pattern createPattern(PatternKind kind, size_t listSize, uint32_t nowTick);
// Stamps the pattern into `field` at time `nowTick`; returns its phase, or 0 when it is over.
int32_t drawPattern(Pattern& pattern, Field& field, const Parameters& parameters,
                    const std::vector<GreyPicture>& list, uint32_t nowTick);
// Adds picture x amplitude into `field` with its top left cell at (row0, column0), wrapping.
void stamp(Field& field, const GreyPicture& picture, int32_t row0, int32_t column0,
           double amplitude);
// Frame step 6: the ring, bar and circle patterns in turn, then the three drifting pictures.
void runPatterns(State& state, uint32_t nowTick);

// --- show.cpp
// The field through the palette, centred on the picture and mirrored beyond its borders.
void showField(const Field& field, const Palette& palette, uint32_t* pixels, int32_t width,
               int32_t height, int32_t pitch);

// --- frame.cpp
// Buffers cleared, band state reset, the sprite and picture files of the current folder loaded.
void start(State& state);
// One frame at tick count `nowTick` (ms).
void renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& frame, uint32_t nowTick);

}  // namespace lumbrix
