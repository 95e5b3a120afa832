// Functions of one or two numbers from the C math library; IEEE rules outside their domains.
#include <cmath>

#include "builtins.h"
#include "evaluation.h"
#include "math_functions.h"

namespace quarbel::builtins {

#define QUARBEL_UNARY(routine, instruction, expression)           \
  double routine(ScriptContext& context, const ScriptNode& call) { \
    const double x = Argument(context, call, 0);                   \
    return expression;                                             \
  }
QUARBEL_MATH_FUNCTIONS(QUARBEL_UNARY)
#undef QUARBEL_UNARY

double power(ScriptContext& context, const ScriptNode& call) {
  // The exponent is evaluated before the base, which shows when one argument changes a variable
  // the other reads.
  const double exponent = Argument(context, call, 1);
  return std::pow(Argument(context, call, 0), exponent);
}

}  // namespace quarbel::builtins
