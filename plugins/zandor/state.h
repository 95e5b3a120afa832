#pragma once
// Zandor: a small scene round the centre from pictures built into the library. A title for the
// first five seconds; then a central picture pulsing with the bass (now and then an eight-frame
// flash), four turning copies of an orbit curve wobbled by the left waveform, and four pairs of
// tinted sprites circling on an ellipse. The picture is never cleared: the engine's after-effect
// fades it.
#include <array>
#include <cstdint>

#include "platform/pixel_view.h"
#include "visual_plugin.h"

namespace zandor {

struct PictureRecord {
  int32_t width, height;
  const uint32_t* pixels;  // 0xAARRGGBB, opaque where the top byte is not 0
};

inline constexpr int PulseFrames = 5;
inline constexpr int FlashFrames = 8;
inline constexpr int CentralPictures = PulseFrames + FlashFrames;  // P0..P4 then F0..F7
inline constexpr int32_t TitleSeconds = 5;
inline constexpr int32_t RateSeconds = 7;

struct Pictures {
  PictureRecord title;
  std::array<PictureRecord, CentralPictures> central;
  PictureRecord orbiter;
};

// A value that moves by its rate every scene frame and bounces between its bounds.
template <typename T>
struct Bouncing {
  T value, rate, low, high;
};

struct SceneParameters {
  Bouncing<double> a{20, 0, 10, 25};     // ellipse x-factor
  Bouncing<double> b{4, 0, 0.01, 5};     // ellipse y-factor
  Bouncing<double> c{20, 0, 10, 25};     // base radius
  Bouncing<double> d{0, 0, 20, 50};      // wobble divisor: brought into range on the first frame
  Bouncing<double> s{0.1, 0, -0.13, 0.13};  // orbiter step, radians per frame
  Bouncing<double> w{0, 0, -0.1, 0.1};   // turn rate, radians per frame
  double turn = 0;                       // T, radians, unbounded
  // Line colour 0xFF008800 at the start: red, green, blue each within 64..255.
  std::array<Bouncing<int32_t>, 3> line{{{0x00, 0, 64, 255}, {0x88, 0, 64, 255}, {0x00, 0, 64, 255}}};
  // Orbiter tint added to red, green and blue, within -64..64.
  std::array<Bouncing<int32_t>, 3> tint{{{0, 0, -64, 64}, {0, 0, -64, 64}, {0, 0, -64, 64}}};
};

struct Orbiter {
  int32_t number;  // 0..3
  double phase;    // radians
  double x1, y1, x2, y2;  // this frame's two positions, scene units
};

struct Flash {
  bool active = false;
  double position = 0;  // 0..8: the flash frame shown is trunc(position)
  double speed = 0;     // flash frames per scene frame
  int32_t runsWanted = 0, runsDone = 0;
};

struct State {
  Pictures pictures;
  SceneParameters scene;
  std::array<Orbiter, 4> orbiters;
  Flash flash;
  int64_t startSeconds = 0;  // calendar clock at the first frame; 0 before it
  bool rateMarker = false;   // set while the current seven-second mark has been handled
};

// What a frame draws into.
using platform::PixelView;

// The built-in pictures, the parameters at their start values and the four orbiters.
void initialiseState(State& state);

// Random helpers on the runtime generator (3.051850947599719e-05 is 1 / 32767).
int32_t randInt(int32_t low, int32_t high);  // low .. high, and high + 1 when rand() is 32767
double randReal(double low, double high);
int32_t randSign();  // -1 or +1

// Every seven seconds: new rates for some parameters, 0 for the others.
void newRates(SceneParameters& scene);
// Every scene frame: rates added, values bounced back at their bounds.
void bounce(SceneParameters& scene);

void maybeStartFlash(Flash& flash);
void advanceFlash(Flash& flash);
// Entry of P0..P4, F0..F7 for this frame: the flash frame, else trunc(5 L) with L the bass
// (bins 0..63 of both channels) / 3968, held at the last entry when the bass is louder still.
int32_t centralPictureIndex(const Flash& flash, const FrameData& frame);

// The picture with its centre on the scene point (x, y) (y up), opaque pixels copied as they are.
void blitMasked(const PixelView& frame, const PictureRecord& picture, double x, double y);
// The same with the tint added to each channel, clamped to 0..255; the top byte is kept.
void blitTinted(const PixelView& frame, const PictureRecord& picture, double x, double y,
                const std::array<Bouncing<int32_t>, 3>& tint);

// A straight line between scene points in whole pixels, top byte included.
void drawSegment(const PixelView& frame, double x1, double y1, double x2, double y2, uint32_t colour);
// The closed orbit curve, its radius wobbled by the left waveform, in four turned copies.
void drawOrbitCurve(const PixelView& frame, const SceneParameters& scene, const FrameData& data);
uint32_t lineColour(const SceneParameters& scene);

// Steps the orbiters and draws each at its two positions.
void moveAndDrawOrbiters(State& state, const PixelView& frame);

// One frame at `nowSeconds` of the calendar clock (platform::calendarSeconds: the video's time
// in offline programs).
void renderFrame(State& state, const PixelView& frame, const FrameData& data, int64_t nowSeconds);

}  // namespace zandor
