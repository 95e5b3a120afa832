#pragma once
// Tharn: a camera flying through a tube whose cross-section is a wobbling star. Rays are traced
// only at the corners of 8 x 8 pixel blocks and the texture position and shade are interpolated
// across each block. The wall texture cross-fades through pictures loaded from disk; it is added
// to the previous picture and a depth shade is taken off, so near walls stay dark and the far end
// glows and leaves trails. Bass beats push the camera forward and brighten the walls.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/pixel_view.h"
#include "settings.h"
#include "visual_plugin.h"

namespace tharn {

inline constexpr int PictureSize = 256;
inline constexpr size_t PictureTexels = PictureSize * PictureSize;
inline constexpr size_t MaxPictures = 64;
inline constexpr int BlockSize = 8;  // pixels per block side; rays at the block corners only

// 256 x 256 words 0x00RRGGBB, row 0 at the top.
using Picture = std::vector<uint32_t>;

// ---- pictures.cpp ----

// A 256 x 256 picture file with 24 or 32 bits a pixel (width and height as 16-bit numbers at
// bytes 12 and 14, bits a pixel at byte 16, rows from the bottom up from byte 18, blue, green,
// red and an ignored fourth byte). Nothing for any other file, or one cut short.
std::optional<Picture> loadPicture(const std::string& file);
// Every loadable file matching "vis/tharn_*.tga", then "tharn_*.tga", both relative to the
// current folder and each in listing order, up to 64 pictures.
std::vector<Picture> loadPictures();

// ---- beats.cpp ----

struct Beats {
  std::array<float, 256> peaks{};  // decaying peak of each spectrum bin, 0..1
  float pulse = 0;                 // 48 on a beat frame, then three quarters a frame
  bool beat = false;               // this frame had a beat
};
void detectBeats(Beats& beats, const FrameData& frame, int32_t bassCutoff);

// ---- camera.cpp ----

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

// Periods R0..R8 (of 16 drawn) of the camera and shape motions, each 10..69 time units.
using Periods = std::array<int32_t, 16>;
// Sixteen values from the library's generator: value mod 60 + 10.
void drawPeriods(Periods& periods);

// The camera path's jump offset O for time T (time units of 35 ms).
int32_t pathJump(float time, int32_t directionChangeTime);

struct Camera {
  Vec3 position, target, up;
  Vec3 forward, upright, right;  // F, U (up made square to F) and Rt = F x U
};
Camera placeCamera(float time, int32_t jump, const Periods& periods, const Settings& settings, float pulse);

// ---- cross_fade.cpp ----

// Texture brightness in 1/64: brightness_min, rising toward brightness_max with the pulse.
int32_t brightness(const Settings& settings, float pulse);
// `blended` = two neighbouring pictures mixed by the phase, at the brightness; unchanged when
// there are no pictures.
void crossFade(Picture& blended, const std::vector<Picture>& pictures, float time, const Periods& periods,
               const Settings& settings, float pulse);

// ---- shape.cpp ----

// Tube radius at each of 256 angle steps.
using ShapeTable = std::array<float, 256>;
void buildShape(ShapeTable& shape, float time, const Periods& periods, const Settings& settings);

// ---- grid_trace.cpp ----

// Samples at the block corners, (columns x rows) = (width / 8 + 1) x (height / 8 + 1), in
// fixed point (value x 32): texture u and v, and the shade 0..255 x 32. The tables grow with the
// picture, so every block of any picture has its corners.
struct SampleGrid {
  int32_t columns = 0, rows = 0;
  std::vector<int32_t> u, v, shade;

  void resize(int32_t newColumns, int32_t newRows);
  size_t index(int32_t row, int32_t column) const {
    return static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column);
  }
};

struct TraceView {
  const Camera& camera;
  const ShapeTable& shape;
  float twist;          // b: turns of the texture around the tube
  int32_t fov;          // raytrace_fov
  int32_t falloff;      // bass_falloff
};
// Traces sample rows [firstRow, endRow) of a grid for blocks gw x gh (its size gw + 1 x gh + 1).
void traceRows(SampleGrid& grid, int32_t gw, int32_t gh, const TraceView& view, int32_t firstRow, int32_t endRow);

// ---- blocks.cpp ----

using platform::PixelView;
// Draws block rows [firstBlockRow, endBlockRow): texel added to the old pixel, the shade taken
// off, per byte and saturating. The last width mod 8 columns and height mod 8 rows are not drawn.
void drawBlockRows(const PixelView& canvas, const SampleGrid& grid, const Picture& blended, int32_t firstBlockRow,
                   int32_t endBlockRow);

// ---- frame.cpp ----

// Everything Tharn keeps between calls.
struct State {
  Settings settings;
  std::vector<Picture> pictures;
  Picture blended = Picture(PictureTexels, 0);  // black while no picture is loaded
  Periods periods{};
  Beats beats;
  ShapeTable shape{};
  Camera camera;
  SampleGrid grid;
  int threads = 1;  // rows are spread over this many threads; the picture does not depend on it
};

// Draws the periods and (re)loads the pictures.
void start(State& state);
void renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& frame);

}  // namespace tharn
