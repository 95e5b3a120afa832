#pragma once
// The process-wide state of the script runtime. Everything runs on the plug-in's calling thread,
// one script at a time, so nothing here is guarded.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "script/runtime.h"

namespace quarbel {

struct ScriptRuntimeState {
  RotationMatrix rotationMatrix{};
  AudioMeasures audioMeasures{};
  FrameData frame{};  // copy of the current frame for the audio accessors

  // Array accesses outside 0..4095 read and write this cell; it is cleared on every such access.
  double scratchCell = 0.0;

  // Calls and loop rounds evaluated in the current run, its budget, and whether the budget
  // message was raised.
  uint64_t evaluationSteps = 0;
  uint64_t evaluationBudget = EvaluationBudget;
  bool budgetReported = false;

  bool debugScripts = false;
  // Messages shown so far and how often each came again since (see error_sink.cpp).
  std::unordered_map<std::string, uint64_t> shownMessages;
  std::string errorLogPath;            // empty: the settings folder
  std::string* checkResult = nullptr;  // set during a script check

  std::string stagedBuiltInText;
};

extern ScriptRuntimeState scriptRuntime;

}  // namespace quarbel
