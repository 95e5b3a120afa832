// Functions that store into targets, the loops, and the 3D rotation.
#include <cmath>

#include "builtins.h"
#include "evaluation.h"

namespace quarbel::builtins {

// The value is evaluated before the target is resolved. Without a target nothing is stored, yet
// the value is still returned.
double assign(ScriptContext& context, const ScriptNode& call) {
  const double value = Argument(context, call, 1);
  if (double* target = ResolveTarget(context, call, 0)) *target = value;
  return value;
}

// The old content is read after the value has been evaluated. With $a at 1, adding (set $a 5) to
// $a stores 5 first and then gives 5 + 5 = 10.
#define QUARBEL_UPDATE(name, op)                                \
  double name(ScriptContext& context, const ScriptNode& call) { \
    const double value = Argument(context, call, 1);            \
    double* target = ResolveTarget(context, call, 0);           \
    if (!target) return value;                                  \
    return *target = *target op value;                          \
  }
QUARBEL_UPDATE(addTo, +)
QUARBEL_UPDATE(subtractFrom, -)
QUARBEL_UPDATE(multiplyBy, *)
#undef QUARBEL_UPDATE

double divideBy(ScriptContext& context, const ScriptNode& call) {
  const double value = Argument(context, call, 1);
  double* target = ResolveTarget(context, call, 0);
  if (!target) return value;
  // Tested after the target, so a call without one returns its value and raises no error. On zero
  // the target keeps its content.
  if (value == 0.0) {
    RaiseRuntimeError(context, "Divide by Zero (/=)");
    return 0.0;
  }
  return *target = *target / value;
}

double remainderBy(ScriptContext& context, const ScriptNode& call) {
  const int32_t n = IntegerOf(Argument(context, call, 1));
  // Here zero is tested before the target is resolved, the reverse of divideBy, and after the
  // conversion to an integer, so RemainderOf is never given 0.
  if (n == 0) {
    RaiseRuntimeError(context, "Divide by Zero (%=)");
    return 0.0;
  }
  double* target = ResolveTarget(context, call, 0);
  if (!target) return 0.0;
  return *target = RemainderOf(IntegerOf(*target), n);
}

// The target and both bounds are evaluated once, before the first round. Bounds 1 and 3 run the
// body three times and leave 3 in the target. If from is above to, or either is NaN, the body does
// not run, the target is untouched and the result is 0.
double loop(ScriptContext& context, const ScriptNode& call) {
  double* target = ResolveTarget(context, call, 0);
  if (!target) return 0.0;
  const double from = Argument(context, call, 1);
  const double to = Argument(context, call, 2);
  double last = 0.0;
  // The count lives in k, so a body that writes to the target does not change the number of
  // rounds.
  for (double k = from; k <= to && MayLoopAgain(context); k = k + 1.0) {
    *target = k;
    last = Argument(context, call, 3);
  }
  return last;
}

double whileLoop(ScriptContext& context, const ScriptNode& call) {
  double last = 0.0;
  // The condition is evaluated anew for each round, and NaN counts as true. MayLoopAgain is asked
  // only when another round is due; its refusal ends the loop with the last body value.
  while (Argument(context, call, 0) != 0.0 && MayLoopAgain(context)) {
    last = Argument(context, call, 1);
  }
  return last;
}

// Both targets are resolved before x and y are evaluated, and both inputs are held in locals
// before anything is stored, so the targets may be the input variables themselves. Inputs 3 and 4
// give radius 5 and an angle of about 0.927.
double polar(ScriptContext& context, const ScriptNode& call) {
  double* radius = ResolveTarget(context, call, 0);
  if (!radius) return 0.0;
  double* angle = ResolveTarget(context, call, 1);
  if (!angle) return 0.0;
  const double x = Argument(context, call, 2);
  const double y = Argument(context, call, 3);
  const double r = std::sqrt(x * x + y * y);
  *radius = r;
  *angle = std::atan2(y, x);
  return r;
}

// The inverse of polar, with the same order and the same freedom to convert in place; it returns
// x.
double cartesian(ScriptContext& context, const ScriptNode& call) {
  double* xTarget = ResolveTarget(context, call, 0);
  if (!xTarget) return 0.0;
  double* yTarget = ResolveTarget(context, call, 1);
  if (!yTarget) return 0.0;
  const double r = Argument(context, call, 2);
  const double theta = Argument(context, call, 3);
  const double x = std::cos(theta) * r;
  *xTarget = x;
  *yTarget = r * std::sin(theta);
  return x;
}

double rotationSetUp(ScriptContext& context, const ScriptNode& call) {
  const double u = Argument(context, call, 0);
  const double v = Argument(context, call, 1);
  const double w = Argument(context, call, 2);
  const double cu = std::cos(u), su = std::sin(u);
  const double cv = std::cos(v), sv = std::sin(v);
  const double cw = std::cos(w), sw = std::sin(w);
  // Stored row by row as the product that turns by v about y, then by u about x, then by w about
  // z. Three zero angles give the identity. The matrix is in the shared runtime, not in the
  // context, so it stays in force for later rotate calls from any script.
  scriptRuntime.rotationMatrix = {
      cv * cw - su * sv * sw, -cu * sw, sv * cw + su * cv * sw,
      cv * sw + su * sv * cw, cu * cw,  sv * sw - su * cv * cw,
      -cu * sv,               su,       cu * cv,
  };
  return 0.0;
}

// All three targets are resolved before any store, so a missing one leaves the others unchanged.
double rotate(ScriptContext& context, const ScriptNode& call) {
  double* targets[3];
  for (size_t i = 0; i < 3; ++i) {
    targets[i] = ResolveTarget(context, call, i);
    if (!targets[i]) return 0.0;
  }
  const double x = Argument(context, call, 3);
  const double y = Argument(context, call, 4);
  const double z = Argument(context, call, 5);
  const RotationMatrix& m = scriptRuntime.rotationMatrix;
  // The inputs are copies by now, so rotating a point in place does not mix new coordinates into
  // later rows.
  for (size_t row = 0; row < 3; ++row) {
    *targets[row] = m[row * 3] * x + m[row * 3 + 1] * y + m[row * 3 + 2] * z;
  }
  return 0.0;
}

}  // namespace quarbel::builtins
