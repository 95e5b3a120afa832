#pragma once
// The waveform layer: a waveform script traces up to 15 paths through the audio every frame;
// two scripts cross-fade by morphing their paths point by point.
#include <array>
#include <cstdint>
#include <string>

#include "layers/plot.h"
#include "layers/script_clock.h"

namespace quarbel {
struct ScriptNode;
}

namespace tavrix {

struct Script;
struct State;

inline constexpr int MaxWaveformPaths = 15;
inline constexpr int MaxWaveformSteps = 512;

struct PathPoint {
  int32_t x = 0, y = 0;
};

struct WaveformBinding {
  int32_t paths = 1;   // 1..15
  int32_t steps = 256; // 2..512
  std::array<bool, MaxWaveformPaths> loop{}, noLines{};
  std::array<double*, MaxWaveformPaths> x{}, y{}, fade{};
  double *time = nullptr, *step = nullptr, *left = nullptr, *right = nullptr, *mid = nullptr;
  bool useAspect = false, relativeTime = false;
  PlotMode mode = PlotMode::Set;
  const quarbel::ScriptNode* waveform = nullptr;
  const quarbel::ScriptNode* newline = nullptr;
  ScriptClock clock;
  std::array<PathPoint, MaxWaveformPaths> previous{}, first{};
};

// The points of every path of one frame at sample indices 0..511, for a morph.
struct WaveformCapture {
  static constexpr int Paths = 16;
  struct Path {
    std::array<int16_t, 512> x{}, y{}, v{};
    uint16_t last = 0;
  };
  std::array<Path, Paths> paths{};

  void clear() { paths = {}; }
  // Stores the point at index k and fills the indices since the last one by linear
  // interpolation (integer division toward zero).
  void capture(int path, int k, int32_t x, int32_t y, int32_t v);
};

struct WaveformScheduler {
  Script* currentScript = nullptr;
  Script* nextScript = nullptr;
  bool fading = false;
  uint32_t phaseStart = 0, phaseEnd = 0;
  std::string waveformName;  // shown by the script overlay
  WaveformCapture oldCapture, newCapture;
};

// Exactly the built-in default waveform script.
extern const char* const DefaultWaveformScript;

void SetUpWaveformScript(Script& script);
// Draws the script's paths into the picture (capture null) or captures them.
void DrawWaveform(State& state, Script& script, WaveformCapture* capture);
// Cross-fade of two captures, weights wA + wB = 256; always plotted with PlotMode::Set.
void DrawMorph(const Canvas& canvas, const WaveformCapture& oldCapture,
               const WaveformCapture& newCapture, const WaveformBinding& a,
               const WaveformBinding& b, int32_t weightA, int32_t weightB);
void StepWaveformScheduler(State& state);

}  // namespace tavrix
