#pragma once
// Castavel: bursting lights. Loud bass bursts rings of coloured blobs from a point that jumps on
// strong peaks, treble sends sparks up from the lower corners, everything falls and shrinks as it
// ages, the picture fades with a per-channel pattern that changes on peaks, and now and then (or
// on a click) the grey picture "happy2000.bmp" swells in the middle for five seconds. Drawing adds
// light with saturation straight into the host's picture, which keeps its content between frames.
#include <array>
#include <cstdint>
#include <vector>

#include "visual_plugin.h"

namespace castavel {

inline constexpr int TableSize = 256;  // blob and picture tables are TableSize x TableSize
inline constexpr int WheelSize = 1530;  // six segments of 255 hues
inline constexpr int BurstCapacity = 500;
inline constexpr int SparkCapacity = 200;
inline constexpr int Sensitivity = 40;
inline constexpr uint32_t ShowLengthMs = 5000;
inline constexpr const char* PictureFileName = "happy2000.bmp";

// 256 x 256 grey levels 0..255, row-major, row 0 at the top.
using Table = std::array<uint32_t, TableSize * TableSize>;

struct WheelColour {
  int32_t red, green, blue;
};
using ColourWheel = std::array<WheelColour, WheelSize>;

// World units: x and y run from -100 to 100 across the picture, y downwards, (0, 0) in the middle.
struct FireParticle {
  int32_t red, green, blue;  // 0..255
  int32_t life;              // frames left
  double x, y;
  double vx, vy;             // world units per frame
  double size;               // world units
  const uint32_t* image;     // the blob or the picture table
};

// Densely packed: particles 0 .. count - 1 are alive.
template <int Capacity>
struct ParticleArray {
  std::array<FireParticle, Capacity> particles;
  int32_t count = 0;
  static constexpr int32_t capacity = Capacity;
};
using Bursts = ParticleArray<BurstCapacity>;
using Sparks = ParticleArray<SparkCapacity>;

// Where the bursts start and how loud it has been.
struct BurstState {
  double bx = 0, by = 0;      // burst centre, world units
  double vx0 = 0;             // sideways drift of every new blob
  double baseAngle = 0;       // radians, turns 0.3 per frame
  int32_t colourIndex = 0;    // 0 .. WheelSize - 1
  double loudness = 0;        // running average A of the bass level e (0..255)
  int32_t fadePattern = 0;    // 0..3
};

struct PictureShow {
  bool active = false;
  uint32_t startMs = 0;  // frame milliseconds of the show's first frame, 0 when inactive
};

// One blob clipped to the picture, ready to be painted: w + 1 columns from x0 and h + 1 rows from
// y0, the texture stepped in 16.16 (u) and 8.24 (v) fixed point with unsigned wrap-around.
struct BlobDraw {
  int32_t x0, y0, w, h;
  uint32_t ustart, vstart, du, dv;
  int32_t red, green, blue;
  const uint32_t* image;
};

struct State {
  Table blobTable;
  Table pictureTable;
  ColourWheel wheel;
  Bursts bursts;
  Sparks sparks;
  BurstState burst;
  PictureShow show;
  std::vector<BlobDraw> drawQueue;  // this frame's blobs, painted after the fade
  int32_t width = 0, height = 0;    // this frame's picture size
  int threads = 1;                  // rows are painted on up to this many threads
};

// Tables, built once by initialise.
void buildBlobTable(Table& table);
void buildColourWheel(ColourWheel& wheel);

// Reads the 256 x 256 grey picture from a 24-bit bitmap: pixel data from byte 54, bottom row
// first, no row padding. False (table untouched) when the file cannot be opened or is shorter.
bool loadPicture(const char* path, Table& table);

// The whole set-up of initialise: tables, picture (the blob table when the file cannot be read),
// empty particle arrays, the burst and show state at their start values.
void initialiseState(State& state, const char* pictureFile);

// Takes `value >> shift` from each of blue, green and red (shifts of the fade pattern 0..3); the
// top byte is kept.
void fadeRows(uint32_t* pixels, int32_t width, int32_t pitch, int32_t firstRow, int32_t endRow,
              int32_t pattern);

// Places a particle on a width x height picture. Returns 1 to keep the particle, 0 to drop it;
// a blob that shows on the picture is appended to `queue`.
int32_t drawBlob(const FireParticle& particle, int32_t width, int32_t height,
                 std::vector<BlobDraw>& queue);

// Adds the blob's light to rows firstRow .. endRow - 1 of the picture, each channel stopping at 255.
void paintBlob(const BlobDraw& blob, uint32_t* pixels, int32_t pitch, int32_t firstRow,
               int32_t endRow);

// Bursts: the draws of n, size, life and speed for this frame and, when the bass is loud enough
// (e >= 5) and there is room, a ring of n blobs from the burst centre.
void startBursts(State& state, double e);
// Sparks from the lower left and right corners for treble levels `left` and `right`.
void startSparks(State& state, int32_t left, int32_t right);

// Moves and ages the particles in array order, queueing the visible ones; a removed particle's
// place is taken by the last one, which is then handled at the same index.
template <int Capacity>
void moveParticles(ParticleArray<Capacity>& array, int32_t width, int32_t height,
                   std::vector<BlobDraw>& queue);

// One frame: levels, new bursts and sparks, moving, the picture show, then fading and painting.
void renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& frame);

// clicked: starts the picture show (nothing changes while one is running).
void startPictureShow(State& state);

}  // namespace castavel
