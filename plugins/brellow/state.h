#pragma once
// Brellow: eight feedback effects on the previous picture, 250 frames each in a 2000-frame cycle,
// with the left and right waveforms drawn on top.
#include <array>
#include <cstdint>
#include <vector>

#include "visual_plugin.h"

namespace brellow {

inline constexpr int32_t FramesPerEffect = 250;
inline constexpr int32_t LastFrameOfCycle = 1999;

// Table unit 1024: entry i = floor(sin or cos(i x 2 pi / 1024) x 1024).
struct TrigTables {
  std::array<int32_t, 1024> SinTable1024{};
  std::array<int32_t, 1024> CosTable1024{};
};

// Zoom in 1/100000 (100000 = 1:1) and the wobble angle in radians, both swinging back and forth
// while the rotate-zoom effects run.
struct RotateZoomOscillators {
  int32_t zoom = 100000;
  int32_t zoomStep = 100;
  double wobbleAngle = 0.0;
  double wobbleSpeed = 0.001;
};

// The new picture, W x H cells without gaps, built from the previous one every frame.
struct WorkPicture {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> cells;
};

// The ripple's per-cell scale g (127..159, in 1/160) depends only on the picture size, so it is
// worked out once per size.
struct RippleMap {
  int32_t width = -1, height = -1;
  std::vector<uint8_t> scale;
};

struct State {
  TrigTables trig;
  int32_t frameCounter = 0;  // 0 at load, then 1..1999, wrapping to 0
  RotateZoomOscillators oscillators;
  WorkPicture work;
  RippleMap ripple;
  int threads = 1;  // rows of the costly effects are spread over this many threads
};

// The host's picture from the previous frame, read-only.
struct PreviousPicture {
  const uint32_t* pixels;
  int32_t width, height, pitch;
  const uint32_t* row(int32_t y) const { return pixels + static_cast<ptrdiff_t>(y) * pitch; }
  uint32_t at(int32_t x, int32_t y) const { return row(y)[x]; }
  // 0 outside the picture.
  uint32_t atOrZero(int32_t x, int32_t y) const {
    return x >= 0 && x < width && y >= 0 && y < height ? at(x, y) : 0;
  }
};

void buildTrigTables(TrigTables& tables);

// Steps the frame counter and returns the effect of the new frame, 0..7.
int32_t advanceFrameCounter(int32_t& frameCounter);

// Effects: read `previous`, write the cleared `work` (W x H cells, no gaps). `threads` > 1 spreads
// the rows over threads; the picture does not depend on it.
void blur(const PreviousPicture& previous, uint32_t* work);
void splitAndBlur(const PreviousPicture& previous, uint32_t* work);
void ripple(const PreviousPicture& previous, const TrigTables& trig, RippleMap& map, uint32_t* work,
            int threads = 1);

struct RotateZoomParameters {
  double angle;      // radians; ignored when followWobble is set
  int32_t zoom;      // 1/100000; 0 takes the oscillating zoom
  int32_t weight;    // brightness in 1/256
  int32_t centreX, centreY;
  bool followWobble;  // turn by the oscillating wobble angle
};
void advanceOscillators(RotateZoomOscillators& oscillators);
// Advances the oscillators, then samples the previous picture turned and zoomed about the centre.
void rotateZoom(RotateZoomOscillators& oscillators, const RotateZoomParameters& parameters,
                const PreviousPicture& previous, uint32_t* work, int threads = 1);

void applyEffect(State& state, int32_t effect, const PreviousPicture& previous, uint32_t* work);

// The straight-line routine of the traces; points outside the picture are skipped.
void drawLine(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, int32_t x0, int32_t y0,
              int32_t x1, int32_t y1, uint32_t colour);
void drawTraces(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, const FrameData& frame);

// One whole frame: counter, effect into the work picture, copy back, traces.
void renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& frame);

}  // namespace brellow
