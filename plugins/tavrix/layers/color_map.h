#pragma once
// Colour maps: a colour script turns the intensities 0..255 into a palette of 0x00RRGGBB entries;
// the palette scheduler holds each script for a while and cross-fades to the next by mixing the
// two palettes; the picture is shown through the live palette with black letter-box bars.
#include <array>
#include <cstdint>
#include <string>

#include "layers/script_clock.h"

namespace quarbel {
struct ScriptNode;
}

namespace tavrix {

struct Script;
struct State;

using Palette = std::array<uint32_t, 256>;

struct ColorBinding {
  double *time = nullptr, *value = nullptr, *h = nullptr, *s = nullptr, *v = nullptr;
  double *r = nullptr, *g = nullptr, *b = nullptr;
  bool useHsv = false, useTime = false, relativeTime = false;
  const quarbel::ScriptNode* color = nullptr;
  ScriptClock clock;
};

struct PaletteScheduler {
  Script* currentScript = nullptr;
  Script* nextScript = nullptr;
  bool fading = false;
  uint32_t phaseStart = 0, phaseEnd = 0;  // tick count, ms
  std::string colorName;                  // shown by the script overlay
  Palette live{}, paletteA{}, paletteB{};
};

// Exactly the built-in default colour script.
extern const char* const DefaultColorScript;

void SetUpColorScript(Script& script);
// Hue in whole turns, saturation and value limited to [0, 1], scaled to 256 per channel and
// limited to 0..255.
uint32_t HsvEntry(double h, double s, double v);
// Each channel x 256, truncated and limited to 0..255 (NaN gives 0).
uint32_t RgbEntry(double r, double g, double b);
// Runs the script's color once per entry (Value = entry / 256) when it uses time, was not run
// since its set-up, or force is set; otherwise the target stays as it is.
void ComputePalette(Script& script, Palette& target, bool force, uint32_t now);
// live = ((256 - m) * A + m * B) >> 8 per blue, green and red byte; m in 0..256.
void MixPalettes(const Palette& a, const Palette& b, int32_t m, Palette& live);

void StepPaletteScheduler(State& state);
// Writes the host's pixels: bars, then the visible area through the live palette.
void ShowPicture(State& state);

}  // namespace tavrix
