#pragma once
// Move maps: for every pixel of the visible area, the 16.16 fixed-point point (65536 = one pixel)
// of the previous picture it takes its value from. Every frame the 8-bit picture is resampled
// through the map in use and darkened through the decay table, so whatever the other layers draw
// flows and fades. Move scripts compute the maps a few milliseconds per frame; the map scheduler
// holds, cross-fades and merges them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "layers/plot.h"

namespace quarbel {
struct ScriptNode;
}

namespace tavrix {

struct Script;
struct State;

struct MoveBinding {
  double *x = nullptr, *y = nullptr, *radius = nullptr, *theta = nullptr;
  double *srcX = nullptr, *srcY = nullptr, *srcRadius = nullptr, *srcTheta = nullptr;
  bool requireRadius = false, requireTheta = false, usePolar = false, useAspect = false;
  const quarbel::ScriptNode* move = nullptr;
};

struct MapEntry {
  int32_t x, y;  // 16.16, within [0, W - 1] and [0, H - 1]
};
using MoveMap = std::vector<MapEntry>;

// Entry i = i * (0.95 + (rand() % 500) / 10000), truncated: every non-zero intensity loses at
// least 1 per frame.
using DecayTable = std::array<uint8_t, 256>;

// The two W x H pictures, each with W + 1 zero bytes before and after it, so the right, lower
// and lower-right neighbours of any pixel can be read (the margins stay 0).
class IndexBuffers {
 public:
  // Both pictures cleared to 0 for the new size.
  void allocate(int32_t width, int32_t height);
  bool matches(int32_t width, int32_t height) const { return width == width_ && height == height_ && !first_.empty(); }
  uint8_t* current() { return (swapped_ ? second_ : first_).data() + margin(); }
  uint8_t* other() { return (swapped_ ? first_ : second_).data() + margin(); }
  void swap() { swapped_ = !swapped_; }
  Canvas canvas() { return {current(), width_, height_}; }

 private:
  size_t margin() const { return static_cast<size_t>(width_) + 1; }
  std::vector<uint8_t> first_, second_;
  bool swapped_ = false;
  int32_t width_ = 0, height_ = 0;
};

struct MapScheduler {
  Script* computingScript = nullptr;
  bool computingRequested = false;  // the computing script was asked for and is not done yet
  std::string shownName = "None";
  int32_t rowsDone = 0;
  int32_t resumeColumn = 0;
  int32_t resumeWidth = -1, resumeHeight = -1, resumeRow = -1;  // what resumeColumn belongs to
  double computeBudget = 5;  // ms per frame
  uint32_t phaseEnd = 0, fadeEnd = 0;  // tick count, ms
  int32_t fadeDuration = 0;            // ms
  bool fading = false;
  int32_t blendWeight = 0;  // 0..255, the share of mapA while two maps are blended
  bool mapReady = true;     // false while the title screen shows
  MoveMap mapA, mapB, mapC;
  int32_t width = 0, height = 0;  // what the maps were made for; 0: no maps yet
};

// Exactly the built-in default move script.
extern const char* const DefaultMoveScript;

void BuildDecayTable(DecayTable& table);
// Every pixel takes its value from a point 64500/65536 of the way from the centre (W/2, H/2).
void FillZoomMap(MoveMap& map, int32_t width, int32_t height);

void SetUpMoveScript(Script& script);
// The map entry of column, row for a W x H area (the script's move runs when it has one).
MapEntry SourcePoint(Script& script, int32_t width, int32_t height, int32_t column, int32_t row);

// Pixels computed between two readings of the budget clock. A pixel of the default script costs
// about 0.05 us and a reading 0.02 us, but a reading also holds up the math around it: read
// before every 8th pixel, the clock took 12 % of a 1920x1080 map. Before every 32nd it takes
// about 2 %, and the budget is overrun by about 2 us (a pixel's cost times 32 for slower scripts).
inline constexpr int32_t MapClockInterval = 32;

// 1 when the map being computed is complete, 0 when the budget (ms) ran out first, -1 without a
// move script.
int ComputeMapRows(State& state, double budget);
void StepMapScheduler(State& state);
// Resamples the picture through the map (or shows the title screen) and swaps the pictures.
void ApplyMoveMap(State& state);

}  // namespace tavrix
