#pragma once
// The particle layer: up to three particle scripts at once, each drawing up to 255 dots or
// strokes; they appear at random, fade in, hold and fade out.
#include <array>
#include <cstdint>

#include "layers/plot.h"
#include "layers/script_clock.h"

namespace quarbel {
struct ScriptNode;
}

namespace tavrix {

struct Script;
struct State;

struct ParticleBinding {
  int32_t numParticles = 1;  // 1..255
  double *particle = nullptr, *x = nullptr, *y = nullptr, *xEnd = nullptr, *yEnd = nullptr;
  double *fade = nullptr, *size = nullptr, *style = nullptr, *time = nullptr;
  bool useAspect = false, relativeTime = false;
  PlotMode mode = PlotMode::Set;
  const quarbel::ScriptNode* newFrame = nullptr;
  const quarbel::ScriptNode* draw = nullptr;  // the declaration "particle"
  ScriptClock clock;
};

enum class SlotState : int32_t { Free = 0, FadingIn = 1, Holding = 2, FadingOut = 3 };

struct ParticleSlot {
  SlotState state = SlotState::Free;
  Script* script = nullptr;
  uint32_t start = 0, end = 0;  // tick count, ms
};

struct ParticleLayer {
  std::array<ParticleSlot, 3> slots{};
  int32_t activeCount = 0;
  uint32_t lastAttempt = 0;
};

void SetUpParticleScript(Script& script);
// fade: 0 full strength .. 1 invisible.
void DrawParticles(State& state, Script& script, double fade);
void StepParticles(State& state);

}  // namespace tavrix
