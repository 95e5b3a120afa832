// Waveform-script bindings, the paths of one frame (drawn or captured), the morph between two
// scripts and the waveform scheduler.
#include "layers/waveform.h"

#include <algorithm>
#include <cstdint>

#include "platform/runtime_random.h"
#include "script/runtime.h"
#include "state.h"

namespace tavrix {

// The newline part runs once per DrawWaveform call, so the angle grows by 0.015 per frame whatever
// the frame rate. The waveform part rescales Step from 0..1 to -1..1.
const char* const DefaultWaveformScript =
    "(declare init (set $paths 1) (set $steps 256)) "
    "(declare newline (set $angle (+ $angle 0.015))) "
    "(declare waveform (polar $radius $theta (- (* $step 2.0) 1.0) $mid) "
    "(cart $x0 $y0 $radius (+ $theta $angle)))";

namespace {

// Signed, so it is negative while then still lies ahead, and stays right when the tick count wraps
// between the two.
int32_t since(uint32_t now, uint32_t then) { return static_cast<int32_t>(now - then); }

int32_t hold(const Settings& s) { return s.waveHold * 100 * (50 + platform::rand() % 100) / 100; }
int32_t fade(const Settings& s) { return s.waveFade * 100 * (50 + platform::rand() % 100) / 100; }

// Set-up runs on each choice, so a script that comes up again starts with a fresh clock. Null is
// passed on, and callers must test for it.
Script* chooseWaveformScript(State& state) {
  Script* chosen = state.scripts.choose(ScriptKind::Waveform);
  if (chosen) SetUpWaveformScript(*chosen);
  return chosen;
}

std::string variable(const char* format, int j) { return format + std::to_string(j); }

}  // namespace

void WaveformCapture::capture(int path, int k, int32_t x, int32_t y, int32_t v) {
  Path& p = paths[static_cast<size_t>(path)];
  // Pixel positions far outside the picture are held at the 16-bit limits: wrapped, a point far
  // to the right would come back on the left, and the morph would draw a line across the picture.
  const auto held = [](int32_t value) {
    return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
  };
  p.x[k] = held(x);
  p.y[k] = held(y);
  p.v[k] = held(v);
  // Index 0 starts the path afresh. Later calls must come with rising k, because the gap is filled
  // from last up to k.
  if (k == 0) {
    p.last = 0;
    return;
  }
  const int last = p.last;
  const auto between = [&](std::array<int16_t, 512>& values, int t) {
    // With x = 100 at index 10 and x = 108 at index 14, index 12 gets 100 + 8 * 2 / 4 = 104.
    return static_cast<int16_t>(values[last] + (values[k] - values[last]) * (t - last) / (k - last));
  };
  for (int t = last + 1; t < k; ++t) {
    p.x[t] = between(p.x, t);
    p.y[t] = between(p.y, t);
    p.v[t] = between(p.v, t);
  }
  p.last = static_cast<uint16_t>(k);
}

void SetUpWaveformScript(Script& script) {
  quarbel::ScriptContext& context = *script.context;
  quarbel::RunCommonSetUp(context);
  WaveformBinding& b = script.waveform;
  b.paths = std::clamp(Truncated(quarbel::GetVariable(context, "Paths")), 1, MaxWaveformPaths);
  const int32_t steps = Truncated(quarbel::GetVariable(context, "Steps"));
  // A Steps of 0 selects the default of 256, while negative values and NaN end at 2. At least two
  // steps are needed to form a segment.
  b.steps = steps == 0 ? 256 : std::clamp(steps, 2, MaxWaveformSteps);
  const auto cell = [&](const std::string& name) { return quarbel::FindVariable(context, name); };
  const auto flag = [&](const std::string& name) { return quarbel::GetVariable(context, name) != 0; };
  // Only the paths in use are bound; higher entries keep whatever they held, so loops over the
  // binding must stop at b.paths. Loop and NoLines are fixed here, while X, Y and Fade are read
  // live through their cells.
  for (int j = 0; j < b.paths; ++j) {
    b.loop[j] = flag(variable("Loop", j));
    b.noLines[j] = flag(variable("NoLines", j));
    b.x[j] = cell(variable("X", j));
    b.y[j] = cell(variable("Y", j));
    b.fade[j] = cell(variable("Fade", j));
  }
  b.time = cell("Time");
  b.step = cell("Step");
  b.left = cell("Left");
  b.right = cell("Right");
  b.mid = cell("Mid");
  quarbel::BindAudioMeasures(context);
  b.useAspect = flag("UseAspect");
  b.relativeTime = flag("RelativeTime");
  b.clock.started = false;
  b.mode = PlotModeOf(quarbel::GetVariable(context, "UseBlendType"));
  b.waveform = quarbel::FindDeclaration(context, "waveform");
  b.newline = quarbel::FindDeclaration(context, "newline");
}

void DrawWaveform(State& state, Script& script, WaveformCapture* capture) {
  WaveformBinding& b = script.waveform;
  if (!b.waveform) return;
  quarbel::ScriptContext& context = *script.context;
  quarbel::LoadAudioMeasures(context);
  *b.time = b.clock.seconds(state.now, b.relativeTime);
  if (b.newline) quarbel::Evaluate(context, b.newline);
  const Canvas canvas = state.canvas();
  double hs = canvas.width / 2.0, vs = canvas.height / 2.0;
  if (b.useAspect) hs = vs = std::max(hs, vs);
  for (int32_t i = 0; i < b.steps; ++i) {
    // Spreads the steps over the 512 samples: 256 steps read every second one, and the highest
    // index stays below 512.
    const int32_t pos = i * 512 / b.steps;
    *b.step = static_cast<double>(i) / b.steps;
    *b.left = state.audio.waveform[0][pos] / 128.0;
    *b.right = state.audio.waveform[1][pos] / 128.0;
    *b.mid = (*b.left + *b.right) / 2;
    // One evaluation yields the points of all paths for this step.
    quarbel::Evaluate(context, b.waveform);
    for (int j = 0; j < b.paths; ++j) {
      const PathPoint point{Truncated(canvas.width / 2.0 + hs * *b.x[j]),
                            Truncated(canvas.height / 2.0 + vs * *b.y[j])};
      PathPoint& previous = b.previous[j];
      if (i > 0) {
        const int32_t v = FadedIntensity(*b.fade[j]);
        if (capture) {
          // The previous point is stored under its own step, but with the Fade just evaluated, so
          // the brightness matches the segment a direct draw would make. With 256 steps the loop
          // fills indices 0 to 508; the last point is still held in previous.
          capture->capture(j, (i - 1) * 512 / b.steps, previous.x, previous.y, v);
        } else if (b.noLines[j]) {
          PlotPoint(canvas, point.x, point.y, v, b.mode);
        } else {
          DrawLine(canvas, previous.x, previous.y, point.x, point.y, v, b.mode);
        }
      } else {
        b.first[j] = point;
      }
      previous = point;
    }
  }
  for (int j = 0; j < b.paths; ++j) {
    const int32_t v = FadedIntensity(*b.fade[j]);
    if (capture) {
      // Stores the held-back last point at 511, so a capture spans the full range whatever the
      // step count and two scripts can be mixed index by index. Loop plays no part in a capture.
      capture->capture(j, 511, b.previous[j].x, b.previous[j].y, v);
    } else if (b.loop[j] && !b.noLines[j]) {
      DrawLine(canvas, b.first[j].x, b.first[j].y, b.previous[j].x, b.previous[j].y, v, b.mode);
    }
  }
}

void DrawMorph(const Canvas& canvas, const WaveformCapture& oldCapture,
               const WaveformCapture& newCapture, const WaveformBinding& a,
               const WaveformBinding& b, int32_t weightA, int32_t weightB) {
  const int paths = std::max(a.paths, b.paths);
  for (int k = 0; k < paths; ++k) {
    // The script with fewer paths repeats its own: with 2 against 3, the third pair joins path 0
    // to path 2.
    const int pathA = k % a.paths, pathB = k % b.paths;
    const WaveformCapture::Path& from = oldCapture.paths[pathA];
    const WaveformCapture::Path& to = newCapture.paths[pathB];
    // A capture that was cleared and not filled has last = 0, so nothing is drawn for it.
    const int count = std::min(from.last, to.last);
    // The weights add up to 256, which the shift divides out: 192 and 64 mix 100 and 200 to 125.
    const auto mix = [&](const std::array<int16_t, 512>& x, const std::array<int16_t, 512>& y,
                         int t) { return (weightA * x[t] + weightB * y[t]) >> 8; };
    if (a.noLines[pathA] || b.noLines[pathB]) {
      for (int t = 0; t < count; ++t) {
        PlotPoint(canvas, mix(from.x, to.x, t), mix(from.y, to.y, t), mix(from.v, to.v, t),
                  PlotMode::Set);
      }
    } else {
      for (int t = 1; t < count; ++t) {
        DrawLine(canvas, mix(from.x, to.x, t - 1), mix(from.y, to.y, t - 1), mix(from.x, to.x, t),
                 mix(from.y, to.y, t), mix(from.v, to.v, t), PlotMode::Set);
      }
    }
  }
}

void StepWaveformScheduler(State& state) {
  WaveformScheduler& w = state.waveforms;
  const Settings& s = state.settings;
  const uint32_t now = state.now;
  // Ends the running phase at once. During a hold this starts a fade and chooses a script in the
  // same call; during a fade it first finishes that fade, and a request still pending at the next
  // call then cuts the new hold short.
  if (state.scripts.requestPending(ScriptKind::Waveform)) w.phaseEnd = now;
  // With no script to show, a choice is tried again on each call.
  if (!w.currentScript) {
    w.currentScript = chooseWaveformScript(state);
    w.waveformName = w.currentScript ? w.currentScript->name() : "";
    w.fading = false;
    w.phaseStart = now;
    w.phaseEnd = now + (s.totalMayhem ? 250 : hold(s));
  }
  if (since(now, w.phaseEnd) >= 0) {
    w.phaseStart = now;
    w.fading = !w.fading;
    if (!w.fading) {
      // The incoming script was set up when the fade began, so it carries on without a restart.
      w.currentScript = w.nextScript;
      w.waveformName = w.currentScript ? w.currentScript->name() : "";
      w.phaseEnd = now + (s.totalMayhem ? 250 : hold(s));
    } else {
      w.nextScript = chooseWaveformScript(state);
      w.phaseEnd = now + fade(s);
    }
  }
  if (!w.fading) {
    if (w.currentScript) DrawWaveform(state, *w.currentScript, nullptr);
    return;
  }
  const int32_t length = since(w.phaseEnd, w.phaseStart);
  // 500 ms into a 2000 ms fade gives 64, a quarter of the way to the new script. A fade of length
  // 0 counts as complete, and 64 bits keep the product from overflowing.
  const int64_t a = length > 0 ? int64_t{since(now, w.phaseStart)} * 256 / length : 256;
  const int32_t weight = static_cast<int32_t>(std::clamp<int64_t>(a, 0, 256));
  // DrawWaveform returns without capturing when a script has no waveform declaration; uncleared,
  // the previous frame's paths would be morphed again.
  w.oldCapture.clear();
  w.newCapture.clear();
  if (w.currentScript) DrawWaveform(state, *w.currentScript, &w.oldCapture);
  if (w.nextScript) DrawWaveform(state, *w.nextScript, &w.newCapture);
  // Both scripts are needed for a morph, so if either is absent this layer draws nothing until the
  // fade ends.
  if (w.currentScript && w.nextScript) {
    DrawMorph(state.canvas(), w.oldCapture, w.newCapture, w.currentScript->waveform,
              w.nextScript->waveform, 256 - weight, weight);
  }
}

}  // namespace tavrix
