// Functions that only compute a value from their arguments.
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "builtins.h"
#include "evaluation.h"
#include "platform/runtime_random.h"

namespace quarbel::builtins {
namespace {

double truth(bool value) { return value ? 1.0 : 0.0; }

// Floor rounds down, so negative numbers also land at or above 0: -0.25 gives 0.75.
double fractionOf(double x) { return x - std::floor(x); }

// x brought into (lo, hi] from above or [lo, hi) from below by a whole multiple of d = hi - lo.
// One step is taken directly; farther values use the remainder instead of stepping, so huge
// values cost no more than near ones. An infinite value, or a range too wide for a double, has
// no such multiple: the result is NaN.
double wrapInto(double x, double lo, double hi) {
  if (!(x > hi) && !(x < lo)) return x;  // inside, or NaN somewhere
  const double d = hi - lo;
  if (std::isinf(x) || std::isinf(d)) return std::numeric_limits<double>::quiet_NaN();
  if (x > hi) {
    const double stepped = x - d;
    if (stepped <= hi) return stepped;
    const double excess = std::fmod(x - lo, d);  // 0 <= excess < d
    // For the range 0..5, 12 leaves 2 and gives 2. 15 leaves 0 and gives 5, not 0, which agrees
    // with stepping down by 5 until the value is no longer above hi.
    return excess > 0.0 ? lo + excess : hi;
  }
  const double stepped = x + d;
  if (stepped >= lo) return stepped;
  const double shortfall = std::fmod(x - lo, d);  // -d < shortfall <= 0
  // The mirror case: for 0..5, -7 leaves -2 and gives 3, while -10 leaves 0 and gives 0.
  return shortfall < 0.0 ? hi + shortfall : lo;
}

}  // namespace

// Evaluates the arguments in order for their effects and returns the last value, or 0 when there
// are none.
double block(ScriptContext& context, const ScriptNode& call) {
  double last = 0.0;
  for (const ScriptNode* argument : call.arguments) last = EvaluateNode(context, *argument);
  return last;
}

double add(ScriptContext& context, const ScriptNode& call) {
  double sum = Argument(context, call, 0);
  for (size_t i = 1; i < ArgumentCount(call); ++i) sum += Argument(context, call, i);
  return sum;
}

double subtract(ScriptContext& context, const ScriptNode& call) {
  // Held in a local because C++ does not fix which operand of a minus is evaluated first.
  const double a = Argument(context, call, 0);
  return a - Argument(context, call, 1);
}

double multiply(ScriptContext& context, const ScriptNode& call) {
  double product = Argument(context, call, 0);
  for (size_t i = 1; i < ArgumentCount(call); ++i) product *= Argument(context, call, i);
  return product;
}

// The divisor is evaluated first. When it is zero the dividend is not evaluated at all, so its
// side effects do not happen.
double divide(ScriptContext& context, const ScriptNode& call) {
  const double divisor = Argument(context, call, 1);
  if (divisor == 0.0) {
    RaiseRuntimeError(context, "Divide by Zero (/)");
    return 0.0;
  }
  return Argument(context, call, 0) / divisor;
}

double remainder(ScriptContext& context, const ScriptNode& call) {
  const int32_t n = IntegerOf(Argument(context, call, 1));
  // Tested on the converted integer, since that is what RemainderOf divides by.
  if (n == 0) {
    RaiseRuntimeError(context, "Divide by Zero (Mod)");
    return 0.0;
  }
  return RemainderOf(IntegerOf(Argument(context, call, 0)), n);
}

// Stops at the first argument that is 0, leaving the rest unevaluated; NaN counts as true.
// logicalOr likewise stops at the first that is not 0.
double logicalAnd(ScriptContext& context, const ScriptNode& call) {
  bool result = Argument(context, call, 0) != 0.0;
  for (size_t i = 1; result && i < ArgumentCount(call); ++i) {
    result = Argument(context, call, i) != 0.0;
  }
  return truth(result);
}

double logicalOr(ScriptContext& context, const ScriptNode& call) {
  bool result = Argument(context, call, 0) != 0.0;
  for (size_t i = 1; !result && i < ArgumentCount(call); ++i) {
    result = Argument(context, call, i) != 0.0;
  }
  return truth(result);
}

double logicalNot(ScriptContext& context, const ScriptNode& call) {
  return truth(Argument(context, call, 0) == 0.0);
}

// Comparisons evaluate a0, then a1.
#define QUARBEL_COMPARISON(name, op)                          \
  double name(ScriptContext& context, const ScriptNode& call) { \
    const double a = Argument(context, call, 0);                \
    return truth(a op Argument(context, call, 1));              \
  }
// The comparisons are exact, with no tolerance. If either side is NaN, notEqual gives 1 and the
// other five give 0.
QUARBEL_COMPARISON(equal, ==)
QUARBEL_COMPARISON(notEqual, !=)
QUARBEL_COMPARISON(less, <)
QUARBEL_COMPARISON(lessOrEqual, <=)
QUARBEL_COMPARISON(greater, >)
QUARBEL_COMPARISON(greaterOrEqual, >=)
#undef QUARBEL_COMPARISON

double echo(ScriptContext& context, const ScriptNode& call) {
  // Returned unchanged after printing, so an echo can be put around part of an expression without
  // altering its result.
  const double value = Argument(context, call, 0);
  std::printf("%lf\n", value);
  return value;
}

double ifThenElse(ScriptContext& context, const ScriptNode& call) {
  // Only the chosen branch is evaluated, so the other one has no side effects.
  return Argument(context, call, 0) != 0.0 ? Argument(context, call, 1)
                                           : Argument(context, call, 2);
}

double random(ScriptContext& context, const ScriptNode& call) {
  double a = Argument(context, call, 0);
  double b = Argument(context, call, 1);
  // Two zeros stand for the range 0..1. Otherwise the bounds may come in either order: 16 and 0
  // mean 0..16.
  if (a == 0.0 && b == 0.0) {
    b = 1.0;
  } else if (a > b) {
    std::swap(a, b);
  }
  // Keeps 15 bits, so r / 32768 runs from 0 to 32767 / 32768 and the top step stays just below b.
  // With a = 2, b = 6 and r = 16384 the result is 4.
  const int r = platform::rand() & 0x7FFF;
  return a + (r / 32768.0) * (b - a);
}

// The bounds of WRAP and CLAMP after their first argument: (x, hi) is 0..hi, (x, lo, hi) is
// lo..hi. Evaluated in argument order, after x.
struct Bounds {
  double lo, hi;
};
Bounds boundArguments(ScriptContext& context, const ScriptNode& call) {
  if (ArgumentCount(call) == 2) return {0.0, Argument(context, call, 1)};
  const double lo = Argument(context, call, 1);
  return {lo, Argument(context, call, 2)};
}

double wrap(ScriptContext& context, const ScriptNode& call) {
  const double x = Argument(context, call, 0);
  if (ArgumentCount(call) < 2) return fractionOf(x);
  auto [lo, hi] = boundArguments(context, call);
  if (lo > hi) std::swap(lo, hi);
  // Equal bounds have no width to wrap by, so one of them is moved: 5 and 5 become 0..5, 0 and 0
  // become 0..1, -3 and -3 become -3..0.
  if (lo == hi) {
    if (lo > 0.0) {
      lo = 0.0;
    } else if (lo == 0.0) {
      hi = 1.0;
    } else {
      hi = 0.0;
    }
  }
  return wrapInto(x, lo, hi);
}

double clamp(ScriptContext& context, const ScriptNode& call) {
  const double x = Argument(context, call, 0);
  // With x alone this returns the fraction, as wrap does, rather than limiting x. With bounds,
  // they are used as given and not swapped, and a NaN x passes through.
  if (ArgumentCount(call) < 2) return fractionOf(x);
  const auto [lo, hi] = boundArguments(context, call);
  if (x < lo) return lo;
  if (x > hi) return hi;
  return x;
}

double bitwiseAnd(ScriptContext& context, const ScriptNode& call) {
  // Both bitwise routines work on 32-bit integers, whose results a double holds exactly.
  int32_t result = IntegerOf(Argument(context, call, 0));
  for (size_t i = 1; i < ArgumentCount(call); ++i) result &= IntegerOf(Argument(context, call, i));
  return result;
}

double bitwiseOr(ScriptContext& context, const ScriptNode& call) {
  int32_t result = IntegerOf(Argument(context, call, 0));
  for (size_t i = 1; i < ArgumentCount(call); ++i) result |= IntegerOf(Argument(context, call, i));
  return result;
}

// Shifts of a 32-bit signed integer by 0..31 bits; the left shift wraps.
double shiftLeft(ScriptContext& context, const ScriptNode& call) {
  const int32_t value = IntegerOf(Argument(context, call, 0));
  // The mask keeps the low five bits: 33 shifts by 1 and -1 shifts by 31. An unmasked count
  // outside 0..31 would be undefined in C++.
  const int32_t bits = IntegerOf(Argument(context, call, 1)) & 31;
  return static_cast<int32_t>(static_cast<uint32_t>(value) << bits);
}

double shiftRight(ScriptContext& context, const ScriptNode& call) {
  const int32_t value = IntegerOf(Argument(context, call, 0));
  const int32_t bits = IntegerOf(Argument(context, call, 1)) & 31;
  // The sign is carried along, so the result rounds down: -5 shifted by 1 gives -3.
  return value >> bits;
}

// After x come pairs of a test and a result, then optionally a default. Tests are evaluated until
// one equals x, and of the results only the matching one is evaluated.
double selectCase(ScriptContext& context, const ScriptNode& call) {
  const double x = Argument(context, call, 0);
  const size_t count = ArgumentCount(call);
  size_t i = 1;
  for (; i + 1 < count; i += 2) {
    if (Argument(context, call, i) == x) return Argument(context, call, i + 1);
  }
  // With x, two pairs and a default, count is 6 and i ends at 5, the default. Without the default,
  // count is 5, i is past the end and the result is 0.
  return i < count ? Argument(context, call, i) : 0.0;
}

}  // namespace quarbel::builtins
