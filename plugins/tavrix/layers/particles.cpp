// Particle-script bindings, the three particle slots and their life, and the drawing of one
// script's particles.
#include "layers/particles.h"

#include <algorithm>

#include "platform/runtime_random.h"
#include "script/runtime.h"
#include "state.h"

namespace tavrix {
namespace {

// Lengths are in milliseconds, since they are added to tick counts: the setting counts tenths of a
// second, scaled by a random 50 to 149 percent. A particleHold of 50 gives 2500 to 7450 ms.
int32_t hold(const Settings& s) { return s.particleHold * 100 * (50 + platform::rand() % 100) / 100; }
int32_t fade(const Settings& s) { return s.particleFade * 100 * (50 + platform::rand() % 100) / 100; }

void spawn(State& state, uint32_t now) {
  ParticleLayer& layer = state.particles;
  const auto free = std::find_if(layer.slots.begin(), layer.slots.end(),
                                 [](const ParticleSlot& slot) { return slot.state == SlotState::Free; });
  if (free == layer.slots.end()) return;
  Script* script = state.scripts.choose(ScriptKind::Particle);
  if (!script) return;
  // A script may fill only one slot, because its binding, clock and variable cells live in the
  // Script, not in the slot; setting it up again would restart the clock under the slot already
  // drawing it.
  for (const ParticleSlot& slot : layer.slots) {
    if (slot.state != SlotState::Free && slot.script == script) return;
  }
  SetUpParticleScript(*script);
  free->state = SlotState::FadingIn;
  free->script = script;
  free->start = now;
  free->end = now + fade(state.settings);
  ++layer.activeCount;
}

}  // namespace

void SetUpParticleScript(Script& script) {
  quarbel::ScriptContext& context = *script.context;
  quarbel::RunCommonSetUp(context);
  ParticleBinding& b = script.particle;
  // Read once per set-up, so a script that changes numParticles later keeps the old count. NaN
  // truncates to INT32_MIN and is clamped to 1.
  b.numParticles = std::clamp(Truncated(quarbel::GetVariable(context, "numParticles")), 1, 255);
  const auto cell = [&](const char* name) { return quarbel::FindVariable(context, name); };
  b.particle = cell("Particle");
  b.x = cell("X");
  b.y = cell("Y");
  b.xEnd = cell("Xend");
  b.yEnd = cell("Yend");
  b.fade = cell("Fade");
  b.size = cell("Size");
  b.style = cell("Style");
  b.time = cell("Time");
  quarbel::BindAudioMeasures(context);
  b.useAspect = quarbel::GetVariable(context, "UseAspect") != 0;
  b.relativeTime = quarbel::GetVariable(context, "RelativeTime") != 0;
  b.clock.started = false;
  b.mode = PlotModeOf(quarbel::GetVariable(context, "UseBlendType"));
  b.newFrame = quarbel::FindDeclaration(context, "newFrame");
  b.draw = quarbel::FindDeclaration(context, "particle");
}

void DrawParticles(State& state, Script& script, double fadeFraction) {
  ParticleBinding& b = script.particle;
  if (!b.draw) return;
  quarbel::ScriptContext& context = *script.context;
  quarbel::LoadAudioMeasures(context);
  *b.time = b.clock.seconds(state.now, b.relativeTime);
  if (b.newFrame) quarbel::Evaluate(context, b.newFrame);
  const Canvas canvas = state.canvas();
  double hs = canvas.width / 2.0, vs = canvas.height / 2.0;
  // One scale for both axes keeps shapes undistorted, at the cost of the shorter axis: at 640 x
  // 480 both become 320, and Y = 1 lands on row 560, below the picture.
  if (b.useAspect) hs = vs = std::max(hs, vs);
  for (int32_t n = 0; n < b.numParticles; ++n) {
    *b.particle = n;
    quarbel::Evaluate(context, b.draw);
    const int32_t m = FadedIntensity(*b.fade);
    const int32_t v = std::clamp(Truncated((1 - fadeFraction) * m), 0, 255);
    DrawDisc(canvas, Truncated(canvas.width / 2.0 + hs * *b.x),
             Truncated(canvas.height / 2.0 + vs * *b.y),
             Truncated(canvas.width / 2.0 + hs * *b.xEnd),
             Truncated(canvas.height / 2.0 + vs * *b.yEnd), Truncated(hs * *b.size * 256),
             Truncated(vs * *b.size * 256), v, Truncated(*b.style), b.mode);
  }
}

void StepParticles(State& state) {
  ParticleLayer& layer = state.particles;
  const Settings& s = state.settings;
  const uint32_t now = state.now;
  bool spawnNow = false;
  // Emptying the slots first guarantees spawn a free one, and the chosen script cannot be turned
  // down as already showing.
  if (state.scripts.requestPending(ScriptKind::Particle)) {
    for (ParticleSlot& slot : layer.slots) slot = ParticleSlot{};
    layer.activeCount = 0;
    spawnNow = true;
  }
  if (s.totalMayhem && layer.activeCount == 0) spawnNow = true;
  // Unless forced, the dice are rolled at most about once a second, because lastAttempt moves even
  // when the roll fails. r stays below 1, so a spawnChance of 1 succeeds on each roll.
  if (spawnNow || (layer.activeCount < 3 && static_cast<uint32_t>(now - layer.lastAttempt) > 1000)) {
    const double r = (platform::rand() % 32767) / 32767.0;
    layer.lastAttempt = now;
    if (spawnNow || r < s.spawnChance) spawn(state, now);
  }
  for (ParticleSlot& slot : layer.slots) {
    if (slot.state == SlotState::Free) continue;
    // The signed difference survives the tick count's wrap: now 0xFFFFFFF0 and end 0x10 give -32,
    // not yet over. A slot moves on one state per call and restarts from now, so a long pause
    // skips no phase.
    if (static_cast<int32_t>(now - slot.end) > 0) {
      slot.state = static_cast<SlotState>(static_cast<int32_t>(slot.state) + 1);
      if (static_cast<int32_t>(slot.state) > 3) {
        slot = ParticleSlot{};
        --layer.activeCount;
        continue;
      }
      slot.start = now;
      if (slot.state == SlotState::Holding) {
        slot.end = now + (s.totalMayhem ? 250 : hold(s));
      } else {
        slot.end = now + fade(s);
      }
    }
    const double length = static_cast<int32_t>(slot.end - slot.start);
    double x = 0;
    if (slot.state == SlotState::FadingIn) x = static_cast<int32_t>(slot.end - now) / length;
    if (slot.state == SlotState::FadingOut) x = static_cast<int32_t>(now - slot.start) / length;
    // Written as a negation to catch NaN too: a fade of length 0 divides 0 by 0 and is drawn at
    // full strength. Otherwise, 250 ms into a 1000 ms fade-in, x is 0.75.
    if (!(x > 0)) x = 0;
    if (x > 1) x = 1;
    DrawParticles(state, *slot.script, x);
  }
}

}  // namespace tavrix
