#pragma once
// What the function routines share: evaluating arguments, resolving targets, raising messages.
#include <cmath>
#include <cstdint>

#include "function_table.h"
#include "runtime_state.h"

namespace quarbel {

inline double EvaluateNode(ScriptContext& context, const ScriptNode& node);

// The element cell for an index value: floor taken; outside 0..4095 the cleared scratch cell.
inline double* ElementCell(ScriptArray& array, double indexValue) {
  const double index = std::floor(indexValue);
  if (index >= 0.0 && index < ScriptArray::MaxElements) {
    return array.element(static_cast<int>(index));
  }
  scriptRuntime.scratchCell = 0.0;
  return &scriptRuntime.scratchCell;
}

inline double EvaluateNode(ScriptContext& context, const ScriptNode& node) {
  switch (node.kind) {
    case NodeKind::Constant:
      return node.constant;
    case NodeKind::VariableRef:
      return *node.cell;
    case NodeKind::Call:
      ++scriptRuntime.evaluationSteps;
      return node.function->evaluate(context, node);
    case NodeKind::ArrayElement:
      return *ElementCell(*node.array, EvaluateNode(context, *node.index));
  }
  return 0.0;
}

inline size_t ArgumentCount(const ScriptNode& call) { return call.arguments.size(); }

// Evaluates argument i once; an argument beyond the written ones is 0.
inline double Argument(ScriptContext& context, const ScriptNode& call, size_t i) {
  return i < call.arguments.size() ? EvaluateNode(context, *call.arguments[i]) : 0.0;
}

// The integer of x: truncated toward zero as a signed 32-bit number. Values outside that range
// and NaN give 0x80000000, as the processor's truncating conversion does.
inline int32_t IntegerOf(double x) {
  if (x > -2147483649.0 && x < 2147483648.0) return static_cast<int32_t>(x);
  return INT32_MIN;
}

// m remainder n with the sign of m; n is not 0. INT32_MIN remainder -1 is 0 (the division
// itself would trap).
inline int32_t RemainderOf(int32_t m, int32_t n) { return n == -1 ? 0 : m % n; }

// The cell a storing function writes: a variable's cell or an array element (its index evaluated
// now). Anything else raises "Invalid LValue" and gives null.
double* ResolveTarget(ScriptContext& context, const ScriptNode& call, size_t i);

// Raises a runtime message naming the context; evaluation goes on.
void RaiseRuntimeError(const ScriptContext& context, const char* message);

// True while the run may start another loop round; raises the budget message once per run.
bool MayLoopAgain(ScriptContext& context);

}  // namespace quarbel
