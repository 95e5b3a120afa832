#pragma once
// Evaluation of compiled code and the process-wide values that every script shares.
#include <array>

#include "script/script_context.h"
#include "visual_plugin.h"

namespace quarbel {

// Evaluates node (null gives 0). One call is one run for the evaluation budget below.
// A declaration body runs in its flat form when it has one (flat_code.h).
double Evaluate(ScriptContext& context, const ScriptNode* node);
// The same run through the expression tree alone, the reference the flat form is held to.
double EvaluateByTree(ScriptContext& context, const ScriptNode* node);

// Calls and loop rounds evaluated in one run before WHILE and LOOP stop looping (with a runtime
// message); about 10 ms of work. A script without loops evaluates each of its nodes at most once
// per run, far below this. A layer runs its script up to a few hundred times per frame, so once a
// script has been stopped, its later runs get the much smaller budget: its frames stay short.
inline constexpr uint64_t EvaluationBudget = 4'000'000;
inline constexpr uint64_t RunawayEvaluationBudget = 10'000;

// Nine doubles written by 3DSETUP, read by 3DROTATE; rows of three. All 0 at load.
using RotationMatrix = std::array<double, 9>;
const RotationMatrix& CurrentRotationMatrix();

enum AudioMeasure {
  LeftPeak, RightPeak, MidPeak, LeftBass, RightBass, MidBass, LeftTreble, RightTreble, MidTreble
};
using AudioMeasures = std::array<double, AudioMeasureCount>;
// Variable names of the measures, in AudioMeasure order.
extern const std::array<const char*, AudioMeasureCount> AudioMeasureNames;

// Once per frame, before any script runs: computes the measures from frame and keeps a copy of
// its waveform and spectrum for LSPECT, RSPECT, LWAVE and RWAVE.
void UpdateAudioMeasures(const FrameData& frame);
const AudioMeasures& CurrentAudioMeasures();

// Remembers the cells of the nine measure variables (creating them); at a layer's set-up.
void BindAudioMeasures(ScriptContext& context);
// Copies the current measures into those cells; before a layer runs the script for a frame.
void LoadAudioMeasures(ScriptContext& context);

}  // namespace quarbel
