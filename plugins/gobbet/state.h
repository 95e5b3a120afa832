#pragma once
// Gobbet: one 256 x 256 picture of palette indices stretched over the frame. The palette's hues
// turn with the music and the treble moves its saturation and brightness; four fixed regions of
// the picture are pushed about by vector fields scaled by three spectrum bands.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/pixel_view.h"
#include "visual_plugin.h"

namespace gobbet {

inline constexpr int PictureSize = 256;
inline constexpr int PaletteSize = 256;
inline constexpr int WheelSize = 1530;  // six segments of 255 hues
inline constexpr const char* PictureFileName = "gobbet.bmp";

struct WheelColour {
  int32_t red, green, blue;
};
using ColourWheel = std::array<WheelColour, WheelSize>;

// A palette entry as a hue on the wheel, a saturation and a value (brightness), both 0..1 as read.
struct HueColour {
  int32_t hue;  // 0 .. WheelSize - 1
  double s, v;
};

// The picture file's content: palette words 0xrrRRGGBB (rr: the reserved byte) and indices, row 0
// at the top.
struct PictureFile {
  std::array<uint32_t, PaletteSize> palette;
  std::array<uint8_t, PictureSize * PictureSize> indices;
};

// Displacements in 16.16 fixed point, one pair per sample, mw x mh samples, row-major.
struct VectorMap {
  int32_t width = 0, height = 0;
  std::vector<int32_t> dx, dy;
};

// The three spectrum bands, smoothed from frame to frame.
struct Bands {
  int32_t b1 = 0;  // bass, bins 0..4
  int32_t b2 = 0;  // middle, bins 15..29
  int32_t b3 = 0;  // treble, bins 50..119
};

struct State {
  ColourWheel wheel;
  std::array<uint8_t, PictureSize * PictureSize> picture;
  std::array<HueColour, PaletteSize> colours;  // hues turn every frame; s and v stay as read
  std::array<uint32_t, PaletteSize> palette;   // this frame's pixel words
  std::array<VectorMap, 3> maps;
  int32_t mapWidth = -1, mapHeight = -1;  // frame size the maps were built for
  Bands bands;
  int32_t frameCounter = 0;
  bool failed = false;  // the picture could not be read: nothing is drawn
  int threads = 1;      // rows are drawn on up to this many threads
};

void buildColourWheel(ColourWheel& wheel);
HueColour toHueColour(const ColourWheel& wheel, uint32_t word);
uint32_t toPixel(const ColourWheel& wheel, const HueColour& colour);

// The picture from an 8-bit bitmap of 256 x 256 with a 256-entry palette at byte 54 (4 bytes an
// entry: blue, green, red, reserved) and the indices after it, bottom row first. False when the
// file cannot be opened or is too short.
bool readPicture(const char* path, PictureFile& file);

// initialise: the wheel, the picture and its palette as hue colours; `failed` when unreadable.
void initialiseState(State& state, const char* pictureFile);

// Builds the three maps for a width x height frame.
void buildVectorMaps(std::array<VectorMap, 3>& maps, int32_t width, int32_t height);

// Smooths the bands towards this frame's spectrum.
void updateBands(Bands& bands, const FrameData& frame);

// Turns every hue by (b1 + b2 + b3) / 10 and builds this frame's palette, the saturation and
// value moved by the treble.
void updatePalette(State& state);

// What the frame's drawing needs, fixed for one frame.
struct Canvas : platform::PixelView {
  int32_t ustep, vstep;  // picture units per pixel in 8.8 fixed point: 0xFFFF / width, / height
  const uint32_t* palette;
  const uint8_t* picture;
};

// The picture stretched over rows firstRow .. endRow - 1.
void drawPicture(const Canvas& canvas, int32_t firstRow, int32_t endRow);

// One region: the map's samples placed at picture position (px, py), one row lower, each
// showing the picture moved by its displacement times (sx, sy) / 150000; only rows
// firstRow .. endRow - 1 are drawn.
void drawWarpedRegion(const Canvas& canvas, const VectorMap& map, int32_t sx, int32_t sy,
                      int32_t px, int32_t py, int32_t firstRow, int32_t endRow);

// One frame. Returns 0 (nothing drawn) when the picture could not be read.
int32_t renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                    const FrameData& frame);

}  // namespace gobbet
