#pragma once
// Tavrix: an 8-bit intensity picture resampled every frame through a move map and decayed, so
// that everything drawn into it flows and fades, shown through a 256-entry palette, with waveform
// paths and particles drawn into it. Maps, palettes, waveforms and particles come from Quarbel
// scripts in four folders beside the plug-in.
#include <array>
#include <cstdint>

#include "layers/color_map.h"
#include "layers/move_map.h"
#include "layers/particles.h"
#include "layers/waveform.h"
#include "platform/clocks.h"
#include "platform/row_bands.h"
#include "platform/settings_table.h"
#include "script_sets.h"
#include "settings.h"
#include "text_masks.h"
#include "visual_plugin.h"

namespace tavrix {

// The frame being drawn: W, the full height Hf, the visible height H, the top bar T.
struct Geometry {
  uint32_t* pixels = nullptr;
  int32_t width = 0, fullHeight = 0, height = 0, top = 0, pitch = 0;
};

// H = W x letterBox / 100 limited to Hf; T = (Hf - H) / 2.
Geometry FrameGeometry(uint32_t* pixels, int32_t width, int32_t fullHeight, int32_t pitch,
                       int32_t letterBox);

// Milliseconds of the performance counter, for the map computation's per-pixel budget test.
double PreciseMilliseconds();

// Everything Tavrix keeps between calls.
struct State {
  Settings settings;
  platform::settings::KeyMarks settingsToWrite;

  // The time of this frame, ms: the frame data's millisecond clock, which every scheduler and
  // script clock reads. In the saver it is the engine's running time; in an offline render it is
  // video time, so holds and fades there last as long as on screen.
  uint32_t now = 0;
  // The clock of the map computation's budget, ms: real time, whatever the frame time.
  double (*budgetClock)() = PreciseMilliseconds;
  int threads = platform::processorCount();  // for resampling and showing the picture

  bool initialised = false;
  ScriptSets scripts;

  Geometry frame;
  FrameData audio{};  // this frame's audio, for the waveform layer
  IndexBuffers pictures;
  DecayTable decay{};
  bool decayBuilt = false;

  MapScheduler maps;
  PaletteScheduler palettes;
  WaveformScheduler waveforms;
  ParticleLayer particles;

  TextFont font;
  std::array<TextMask, 3> masks;
  SongTitleDisplay songTitles;
  int32_t overlayCounter = 0;
  HostQuery* host = nullptr;

  Canvas canvas() { return pictures.canvas(); }
};

// Seeds the generator with the tick count, compiles the scripts, opens the request block. Once.
void Initialise(State& state);
// One frame in the fixed order: palette, map, waveform, particles, show, titles, overlay.
void renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& data);

}  // namespace tavrix
