// Functions of one or two numbers from the C math library; IEEE rules outside their domains.
#include <cmath>

#include "builtins.h"
#include "evaluation.h"

namespace quarbel::builtins {

// The argument is evaluated once into x, so an expression that uses x twice does not repeat the
// side effects of the script's argument.
#define QUARBEL_UNARY(name, expression)                         \
  double name(ScriptContext& context, const ScriptNode& call) { \
    const double x = Argument(context, call, 0);                \
    return expression;                                          \
  }
// NaN fails x >= 0.0, so sign gives -1 and positive gives 0 for it; sign of 0 is 1.
QUARBEL_UNARY(sine, std::sin(x))
QUARBEL_UNARY(cosine, std::cos(x))
QUARBEL_UNARY(tangent, std::tan(x))
QUARBEL_UNARY(absolute, std::fabs(x))
QUARBEL_UNARY(floorOf, std::floor(x))
QUARBEL_UNARY(squareRoot, std::sqrt(x))
QUARBEL_UNARY(arcTangent, std::atan(x))
QUARBEL_UNARY(arcSine, std::asin(x))
QUARBEL_UNARY(arcCosine, std::acos(x))
QUARBEL_UNARY(sign, x >= 0.0 ? 1.0 : -1.0)
QUARBEL_UNARY(logarithm, std::log(x))
QUARBEL_UNARY(exponential, std::exp(x))
QUARBEL_UNARY(positive, x >= 0.0 ? x : 0.0)
QUARBEL_UNARY(negate, -x)
#undef QUARBEL_UNARY

double power(ScriptContext& context, const ScriptNode& call) {
  // The exponent is evaluated before the base, which shows when one argument changes a variable
  // the other reads.
  const double exponent = Argument(context, call, 1);
  return std::pow(Argument(context, call, 0), exponent);
}

}  // namespace quarbel::builtins
