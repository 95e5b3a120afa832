/*
 * Runs compiled nodes and holds the runtime state they share. Evaluate and EvaluateByTree first
 * reset the step count through startRun; loops then ask MayLoopAgain before another round, and
 * storing functions get their cell from ResolveTarget.
 */
#include <string>

#include "evaluation.h"
#include "script/error_sink.h"

namespace quarbel {

ScriptRuntimeState scriptRuntime;

namespace {

// exceededEvaluationBudget is not cleared here, so a context that overran once gets
// RunawayEvaluationBudget on its later runs.
void startRun(const ScriptContext& context) {
  scriptRuntime.evaluationSteps = 0;
  scriptRuntime.evaluationBudget =
      context.exceededEvaluationBudget ? RunawayEvaluationBudget : EvaluationBudget;
  scriptRuntime.budgetReported = false;
}

}  // namespace

double Evaluate(ScriptContext& context, const ScriptNode* node) {
  if (!node) return 0.0;
  startRun(context);
  return node->flat.empty() ? EvaluateNode(context, *node) : RunFlatCode(context, node->flat);
}

double EvaluateByTree(ScriptContext& context, const ScriptNode* node) {
  if (!node) return 0.0;
  startRun(context);
  return EvaluateNode(context, *node);
}

// Call it once per store, because each call evaluates the index again. Index 5000 yields the
// scratch cell, so that store goes through and is lost.
double* ResolveTarget(ScriptContext& context, const ScriptNode& call, size_t i) {
  if (i < call.arguments.size()) {
    const ScriptNode& target = *call.arguments[i];
    if (target.kind == NodeKind::VariableRef) return target.cell;
    if (target.kind == NodeKind::ArrayElement) {
      return ElementCell(*target.array, EvaluateNode(context, *target.index));
    }
  }
  RaiseRuntimeError(context, "Invalid LValue");
  return nullptr;
}

void RaiseRuntimeError(const ScriptContext& context, const char* message) {
  if (scriptRuntime.debugScripts) ReportRuntimeError(context.name, message);
}

// EvaluateNode adds a step per call but tests no limit; the limit takes effect here, between
// rounds. Once over budget the count stays over, so enclosing loops end at their next test too.
bool MayLoopAgain(ScriptContext& context) {
  // A round counts as a step itself, so (while 1 1) is stopped too.
  if (++scriptRuntime.evaluationSteps <= scriptRuntime.evaluationBudget) return true;
  if (!scriptRuntime.budgetReported) {
    scriptRuntime.budgetReported = true;
    context.exceededEvaluationBudget = true;
    const std::string message = "Loop stopped: more than " +
                                std::to_string(scriptRuntime.evaluationBudget) +
                                " steps in one run";
    RaiseRuntimeError(context, message.c_str());
  }
  return false;
}

}  // namespace quarbel
