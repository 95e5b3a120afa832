/*
 * Declares the routines behind the script functions, all with one signature so that EvaluateNode
 * can call whichever one a call node's function entry holds. A routine gets the call node with its
 * arguments unevaluated and can fetch them through Argument or ResolveTarget, so the routine
 * itself decides which are evaluated, in what order and how often.
 */
#pragma once
// The routine of every entry of the function table.
#include "math_functions.h"
#include "script/script_context.h"

namespace quarbel::builtins {

#define QUARBEL_ROUTINE(name) double name(ScriptContext& context, const ScriptNode& call)

// builtins_values.cpp
QUARBEL_ROUTINE(block);
QUARBEL_ROUTINE(add);
QUARBEL_ROUTINE(subtract);
QUARBEL_ROUTINE(multiply);
QUARBEL_ROUTINE(divide);
QUARBEL_ROUTINE(remainder);
QUARBEL_ROUTINE(logicalAnd);
QUARBEL_ROUTINE(logicalOr);
QUARBEL_ROUTINE(logicalNot);
QUARBEL_ROUTINE(equal);
QUARBEL_ROUTINE(notEqual);
QUARBEL_ROUTINE(less);
QUARBEL_ROUTINE(lessOrEqual);
QUARBEL_ROUTINE(greater);
QUARBEL_ROUTINE(greaterOrEqual);
QUARBEL_ROUTINE(echo);
QUARBEL_ROUTINE(ifThenElse);
QUARBEL_ROUTINE(random);
QUARBEL_ROUTINE(wrap);
QUARBEL_ROUTINE(clamp);
QUARBEL_ROUTINE(bitwiseAnd);
QUARBEL_ROUTINE(bitwiseOr);
QUARBEL_ROUTINE(shiftLeft);
QUARBEL_ROUTINE(shiftRight);
QUARBEL_ROUTINE(selectCase);

// builtins_math.cpp
#define QUARBEL_DECLARE_MATH(routine, instruction, expression) QUARBEL_ROUTINE(routine);
QUARBEL_MATH_FUNCTIONS(QUARBEL_DECLARE_MATH)
#undef QUARBEL_DECLARE_MATH
QUARBEL_ROUTINE(power);

// builtins_targets.cpp
QUARBEL_ROUTINE(assign);
QUARBEL_ROUTINE(addTo);
QUARBEL_ROUTINE(subtractFrom);
QUARBEL_ROUTINE(divideBy);
QUARBEL_ROUTINE(multiplyBy);
QUARBEL_ROUTINE(remainderBy);
QUARBEL_ROUTINE(loop);
QUARBEL_ROUTINE(whileLoop);
QUARBEL_ROUTINE(polar);
QUARBEL_ROUTINE(cartesian);
QUARBEL_ROUTINE(rotationSetUp);
QUARBEL_ROUTINE(rotate);

// audio.cpp
QUARBEL_ROUTINE(leftSpectrum);
QUARBEL_ROUTINE(rightSpectrum);
QUARBEL_ROUTINE(leftWaveform);
QUARBEL_ROUTINE(rightWaveform);

#undef QUARBEL_ROUTINE

}  // namespace quarbel::builtins
