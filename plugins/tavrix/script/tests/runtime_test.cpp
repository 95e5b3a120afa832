/*
 * Pins down the results, evaluation order, limits and error messages of the script runtime by
 * compiling short expressions and comparing what they evaluate to. Table-driven cases build a new
 * Expression for each row, so variables start at 0 there. The random state, rotation matrix and
 * audio measures are shared by scripts, so the tests that rely on them set them first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/runtime_random.h"
#include "script/compiler.h"
#include "script/runtime.h"
#include "script_test_support.h"

namespace quarbel {
namespace {

using testing_support::compileText;
using testing_support::Expression;
using testing_support::MessageLog;

const double NaN = std::numeric_limits<double>::quiet_NaN();

struct ValueCase {
  const char* expression;
  double expected;  // NaN: the result must be NaN
};

// An expected NaN needs isnan because NaN never compares equal to itself; other results must match
// exactly, without tolerance. The ASSERT leaves only this function, so a row that does not compile
// skips the rest of its table while the calling test goes on.
void expectValues(std::initializer_list<ValueCase> cases) {
  for (const auto& c : cases) {
    Expression e(c.expression);
    ASSERT_NE(e.context, nullptr) << c.expression;
    const double actual = e();
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(actual)) << c.expression << " gave " << actual;
    } else {
      EXPECT_EQ(actual, c.expected) << c.expression;
    }
  }
}

// The remainder works on operands cut to 32-bit integers: 7.9 by 2.9 is 7 % 2 = 1, and a divisor
// of 0.5 becomes 0 and gives 0. The integer-indefinite value is -2147483648, which leaves -2 by 3
// and -648 by 1000. Dividing it by -1 overflows in C++, so that row must still give 0. Shift
// counts use their low five bits: 33 shifts by 1, and -1 shifts by 31.
TEST(QuarbelRuntime, ComputesArithmeticAndLogic) {
  // NaN counts as true, so ! gives 0 for it. A case takes a selector, then pairs of key and value,
  // then an optional single default: (case 3 1 10 2 20) matches no key and has no default, so it
  // gives 0, while (case 5 42) holds nothing but the default.
  expectValues({
      {"(+ 1 2 3.5)", 6.5},          {"(- 10 4)", 6},            {"(* 2 3 4)", 24},
      {"(/ 7 2)", 3.5},              {"(/ 1 0)", 0},             {"(% -7 2)", -1},
      {"(% 7 -2)", 1},               {"(% 7.9 2.9)", 1},         {"(mod 5 0)", 0},
      {"(% 5 0.5)", 0},              {"(% (- 0 2147483648) -1)", 0},
      // NaN and far-out values take the integer-indefinite value 0x80000000.
      {"(% (sqrt -1) 3)", -2},       {"(% 1e10 1000)", -648},
      {"(&& 1 2 3)", 1},             {"(&& 1 0 3)", 0},          {"(|| 0 0)", 0},
      {"(|| 0 -1)", 1},              {"(! 0)", 1},               {"(! 0.5)", 0},
      {"(! (sqrt -1))", 0},          {"(== 2 2)", 1},            {"(!= 2 2)", 0},
      {"(< 1 2)", 1},                {"(<= 2 2)", 1},            {"(> 1 2)", 0},
      {"(>= 1 2)", 0},               {"(== (sqrt -1) (sqrt -1))", 0},
      {"(!= (sqrt -1) (sqrt -1))", 1},
      {"(& 12 10)", 8},              {"(| 12 10 1)", 15},        {"(& -1 255.9)", 255},
      {"(<< 1 33)", 2},              {"(<< 1 31)", -2147483648.0},
      {"(<< 3 -1)", -2147483648.0},  {"(>> -8 1)", -4},          {"(>> -1 31)", -1},
      {"(if 1 2 3)", 2},             {"(if 0 2 3)", 3},          {"(if 0 2)", 0},
      {"(case 3 1 10 2 20)", 0},     {"(case 2 1 10 2 20 99)", 20},
      {"(case 7 1 10 2 20 99)", 99}, {"(case 5)", 0},            {"(case 5 42)", 42},
      {"(block)", 0},                {"(block 1 2 3)", 3},
  });
}

// trunc rounds down, so -0.5 gives -1. sign gives 1 for zero, while NaN lands on the negative side
// in both sign and pos, giving -1 and 0.
TEST(QuarbelRuntime, ComputesMathFunctions) {
  expectValues({
      {"(trunc -0.5)", -1},  {"(trunc 2.7)", 2},    {"(sign 0)", 1},      {"(sign -0.1)", -1},
      {"(sign (sqrt -1))", -1},                     {"(pos -3)", 0},      {"(pos 3)", 3},
      {"(pos (sqrt -1))", 0},                       {"(neg 2)", -2},      {"(abs -2.5)", 2.5},
      {"(sqrt 16)", 4},      {"(sqrt -1)", NaN},    {"(log 0)", -std::numeric_limits<double>::infinity()},
      {"(exp 0)", 1},        {"(pow 2 10)", 1024},  {"(sin 0)", 0},       {"(cos 0)", 1},
      {"(tan 0)", 0},        {"(atan 1)", std::atan(1.0)},               {"(asin 2)", NaN},
      {"(acos 1)", 0},
  });
}

// Both bounds belong to the wrap range: 6 in 0..2 steps down to 2 and stops, and -6 steps up to 0.
// Reversed bounds are swapped, and equal bounds b and b mean the range between 0 and b, so (wrap 4
// 3 3) is 4 - 3 = 1. With bounds of -1e308 and 1e308 the width overflows to infinity; a value
// already inside is returned as it is, one outside gives NaN.
TEST(QuarbelRuntime, WrapsAndClampsIntoRanges) {
  // clamp does not swap its bounds: with 3 and 1, the value 5 is above the upper bound and gives
  // 1, while 0 is below the lower bound and gives 3. With a single argument it gives the same 0.25
  // for 1.25 as wrap.
  expectValues({
      {"(wrap 7.5 0 2)", 1.5},   {"(wrap -0.5 0 2)", 1.5},  {"(wrap 2 0 2)", 2},
      {"(wrap 0 0 2)", 0},       {"(wrap 4 3 3)", 1},       {"(wrap 0.25 0 0)", 0.25},
      {"(wrap -3 -2 -2)", -1},   {"(wrap 5 2 0)", 1},       {"(wrap 1.25)", 0.25},
      {"(wrap -0.25)", 0.75},    {"(wrap 3 2)", 1},         {"(wrap 4 2)", 2},
      {"(wrap -2 2)", 0},        {"(wrap 5.5 0 2)", 1.5},   {"(wrap -5.5 0 2)", 0.5},
      {"(wrap 6 0 2)", 2},       {"(wrap -6 0 2)", 0},      {"(wrap 3 -1 1)", 1},
      // Far-out values are computed directly (stepping by 2 would take 5e299 rounds).
      {"(wrap 1e300 0 2)", 2},   {"(wrap -1e300 0 2)", 0},  {"(wrap 1e17 0 3)", 1},  {"(wrap -1e17 0 3)", 2},
      // No whole multiple reaches the range: NaN.
      {"(wrap (exp 1000) 0 2)", NaN},                       {"(wrap (- 0 (exp 1000)) 0 2)", NaN},
      {"(wrap (sqrt -1) 0 2)", NaN},                        {"(wrap (exp 1000))", NaN},
      {"(wrap 1 (- 0 1e308) 1e308)", 1},                    {"(wrap 1.7e308 (- 0 1e308) 1e308)", NaN},
      {"(clamp 1.25)", 0.25},    {"(clamp 5 2)", 2},        {"(clamp -1 0 1)", 0},
      {"(clamp 0.5 0 1)", 0.5},  {"(clamp 5 3 1)", 1},      {"(clamp 0 3 1)", 3},
  });
}

TEST(QuarbelRuntime, EvaluatesArgumentsInTheirOrder) {
  struct OrderCase {
    const char* expression;
    double value;
    // The value of $a after the run shows which assignment came last, and 0 shows that none ran.
    double finalA;
  };
  // In (/ (set $a 4) (set $a 2)) the quotient is 2 either way, but $a ends at 4 only if the
  // dividend is evaluated last. In the case row the first key assigns 1 and does not match, key 2
  // does, and the default that would assign 7 is skipped.
  const OrderCase cases[] = {
      {"(- (set $a 5) (* $a 2))", -5, 5},
      {"(pow (set $a 2) (set $a 3))", 8, 2},     // exponent first
      {"(/ (set $a 4) (set $a 2))", 2, 4},       // divisor first
      {"(/ (set $a 9) 0)", 0, 0},                // zero divisor: a0 never evaluated
      {"(% (set $a 9) (set $a 4))", 1, 9},       // divisor first
      {"(% (set $a 9) 0)", 0, 0},
      {"(&& 0 (set $a 1))", 0, 0},               // short-circuit
      {"(|| 1 (set $a 1))", 1, 0},
      {"(if 0 (set $a 1) (+ $a 5))", 5, 0},      // only the chosen branch
      {"(case 2 (set $a 1) 10 2 20 (set $a 7))", 20, 1},
      {"(set $a (+ $a 3))", 3, 3},
      {"(+= $a (set $a 10))", 20, 20},           // value before target
      {"(rnd (set $a 1) (set $a 2))", NaN, 2},
      {"(wrap (set $a 1) (set $a 2) (set $a 3))", NaN, 3},
  };
  for (const auto& c : cases) {
    Expression e(c.expression);
    ASSERT_NE(e.context, nullptr) << c.expression;
    const double value = e();
    // Here NaN marks a value that is not checked, unlike in expectValues, where it is demanded.
    // Those rows test the final $a alone.
    if (!std::isnan(c.value)) {
      EXPECT_EQ(value, c.value) << c.expression;
    }
    EXPECT_EQ(e.variable("a"), c.finalA) << c.expression;
  }
  // The index of a target is evaluated after the value.
  Expression indexed("(block (set [$v $i] (set $i 3)) [$v 3])");
  // With the index taken first, the 3 would go to element 0 and [$v 3] would read 0.
  EXPECT_EQ(indexed(), 3);
}

TEST(QuarbelRuntime, DrawsRandomNumbersFromTheRuntimeGenerator) {
  // State 1 -> 1 * 214013 + 2531011 = 2745024; bits 16..30 give 41.
  const double r = 41 / 32768.0;
  // One argument draws between 0 and it, so -2 gives -2 + 2r. Two arguments may come in either
  // order, and 0 0 falls back to the range of a plain (rnd).
  const ValueCase cases[] = {{"(rnd)", r},           {"(rnd 5)", 5 * r},
                             {"(rnd -2)", -2 + 2 * r}, {"(rnd 3 1)", 1 + 2 * r},
                             {"(rnd 0 0)", r},        {"(rnd 1 3)", 1 + 2 * r}};
  for (const auto& c : cases) {
    Expression e(c.expression);
    // Seeding before each evaluation makes 41 the first draw in every row; otherwise a row's
    // result would depend on the rows before it.
    platform::srand(1);
    EXPECT_EQ(e(), c.expected) << c.expression;
  }
}

TEST(QuarbelRuntime, StoresThroughTargets) {
  // A loop includes its end value and gives the last value of its body: from 0.5 to 2 it runs for
  // 0.5 and 1.5, which add up to 2. A zero divisor makes /= return 0 yet leaves the variable at 5.
  // %= cuts both operands to integers before storing, so 7.9 by 2.9 stores 1.
  expectValues({
      {"(block (= $x 2) (+= $x 3))", 5},  {"(block (set $x 2) (-= $x 3))", -1},
      {"(block (set $x 2) (*= $x 3))", 6}, {"(block (set $x 3) (/= $x 2))", 1.5},
      {"(block (set $x 3) (/= $x 0))", 0}, {"(block (set $x -7) (%= $x 2))", -1},
      {"(block (set $x 7.9) (%= $x 2.9) $x)", 1},
      {"(block (set $x 5) (/= $x 0) $x)", 5},  // nothing stored on a zero divisor
      {"(block (set $x 5) (%= $x 0) $x)", 5},
      {"(block (polar $r $t 3 4) $r)", 5},    {"(block (polar $r $t 0 -1) $t)", -M_PI / 2},
      {"(cart $x $y 2 0)", 2},                {"(block (cart $x $y 2 (/ 3.141592653589793 2)) $y)", 2},
      {"(block (set $i 7) (loop $i 1 3 $i))", 3},
      {"(block (set $i 7) (loop $i 3 1 5) $i)", 7},  // never ran: target untouched
      {"(block (loop $i 1 3 $i) $i)", 3},
      // Assigning the loop variable does not change the number of rounds.
      {"(block (loop $i 1 3 (block (set $i 100) (+= $n 1))) $n)", 3},
      {"(block (loop $i 0.5 2 (+= $n $i)) $n)", 2},
      {"(block (set $k 3) (while $k (-= $k 1)))", 0},
      {"(block (set $k 3) (while $k (block (-= $k 1) 9)))", 9},
      {"(while 0 5)", 0},
  });
}

TEST(QuarbelRuntime, ReportsInvalidTargetsAndStoresNothing) {
  MessageLog log;
  // With a bad target, set, = and the compound forms other than %= still return their right-hand
  // value, while the remaining forms give 0. (/= 5 0) reports the target and not the division, so
  // /= looks at its target before its divisor; %= does it the other way round, as checked below
  // the loop.
  const ValueCase cases[] = {
      {"(set 5 1)", 1},          {"(= (+ 1 2) 4)", 4},        {"(+= 5 2)", 2},
      {"(-= 5 2)", 2},           {"(*= 5 2)", 2},             {"(/= 5 2)", 2},
      {"(/= 5 0)", 0},           {"(%= 5 2)", 0},             {"(loop 5 1 3 (set $n 1))", 0},
      {"(polar 5 $t 3 4)", 0},   {"(polar $r 5 3 4)", 0},     {"(cart 1 $y 2 0)", 0},
      {"(3drotate $x $y 5 1 2 3)", 0},
  };
  for (const auto& c : cases) {
    Expression e(c.expression);
    EXPECT_EQ(e(), c.expected) << c.expression;
    // Comparing the whole log also proves that just one message was raised. Taking it makes the
    // runtime forget the message, so the next row's identical one is shown again.
    EXPECT_EQ(log.takeLog(), "Quarbel Runtime Error\nSciprt: Internal\n\nInvalid LValue\n\n")
        << c.expression;
    // Nothing after the invalid target was evaluated or stored.
    for (const char* name : {"n", "t", "r", "x", "y"}) {
      // Reading a name that the expression does not use creates it at 0, so one list of names
      // serves all rows.
      EXPECT_EQ(e.variable(name), 0.0) << c.expression << " touched $" << name;
    }
  }
  // A zero remainder divisor is found before the target is looked at.
  Expression remainder("(%= 5 0)");
  EXPECT_EQ(remainder(), 0);
  EXPECT_EQ(log.takeLog(), "Quarbel Runtime Error\nSciprt: Internal\n\nDivide by Zero (%=)\n\n");
}

TEST(QuarbelRuntime, RaisesEachDivisionMessage) {
  MessageLog log;
  const struct {
    const char* expression;
    const char* message;
  } cases[] = {{"(/ 1 0)", "Divide by Zero (/)"},
               {"(% 1 0.5)", "Divide by Zero (Mod)"},
               {"(mod 1 0)", "Divide by Zero (Mod)"},
               {"(/= $x 0)", "Divide by Zero (/=)"},
               {"(%= $x 0)", "Divide by Zero (%=)"}};
  for (const auto& c : cases) {
    Expression e(c.expression);
    EXPECT_EQ(e(), 0) << c.expression;
    // The % and mod rows raise the same text, so without takeLog between them the second would be
    // counted as a repeat and not logged.
    EXPECT_EQ(log.takeLog(),
              std::string("Quarbel Runtime Error\nSciprt: Internal\n\n") + c.message + "\n\n");
  }
}

TEST(QuarbelRuntime, KeepsArrayAccessesInBounds) {
  Expression e(
      "(block (set [$a 40] 1) (set [$a -1] 7) (set [$a 4096] 8) (set [$a 1.9] 2)"
      " (+ [$a 5000] [$a -1] [$a 4096] [$a -0.5] [$a (sqrt -1)]))");
  // Writes at -1 and 4096 are dropped. Reads outside the array, at -0.5, which floors to -1, and
  // at a NaN index each add 0 to the sum.
  EXPECT_EQ(e(), 0);
  const ScriptArray* array = FindArray(*e.context, "a");
  EXPECT_EQ(array->capacity(), 64u);  // steps of 32 until index 40 fits
  EXPECT_EQ(array->elements[1], 2);   // the index is floored
  Expression stored("(set [$a -1] 7)");
  EXPECT_EQ(stored(), 7);  // the value, though nothing is kept
  // 4095 is the last index that holds a value; reaching it grows the array to 4096 elements.
  Expression top("(block (set [$a 4095] 3) [$a 4095])");
  EXPECT_EQ(top(), 3);
  EXPECT_EQ(FindArray(*top.context, "a")->capacity(), 4096u);
}

// In the polar row the inner set grows $a and yields 3, so the radius of (3, 4) is 5, and 5 + 3 =
// 8. A pointer into the elements taken before the growth would store that 5 in storage the array
// has left, so targets must outlive a reallocation.
TEST(QuarbelRuntime, KeepsTargetsValidWhileTheArrayGrows) {
  // The targets are resolved before the arguments that grow the same array are evaluated.
  expectValues({
      {"(block (loop [$a 0] 1 3 (set [$a (* $n 1000)] (+= $n 1))) [$a 0])", 3},
      {"(block (polar [$a 0] [$a 1] (set [$a 3000] 3) 4) (+ [$a 0] [$a 3000]))", 8},
      {"(block (cart [$a 0] [$a 1] (set [$a 4000] 2) 0) [$a 0])", 2},
      {"(block (3dsetup 0 0 0) (3drotate [$a 0] [$a 1] [$a 2] (set [$a 4095] 5) 0 0) [$a 0])", 5},
  });
}

TEST(QuarbelRuntime, RotatesWithTheSharedMatrix) {
  const double u = 0.3, v = -1.1, w = 2.0;
  // Rz(w) * Rx(u) * Ry(v), acting on column vectors.
  auto rotateReference = [&](const double p[3], double out[3]) {
    const double ry[3] = {std::cos(v) * p[0] + std::sin(v) * p[2], p[1],
                          -std::sin(v) * p[0] + std::cos(v) * p[2]};
    const double rx[3] = {ry[0], std::cos(u) * ry[1] - std::sin(u) * ry[2],
                          std::sin(u) * ry[1] + std::cos(u) * ry[2]};
    out[0] = std::cos(w) * rx[0] - std::sin(w) * rx[1];
    out[1] = std::sin(w) * rx[0] + std::cos(w) * rx[1];
    out[2] = rx[2];
  };
  const auto setUp = compileText("(declare main (3dsetup 0.3 -1.1 2.0))");
  EXPECT_EQ(Evaluate(*setUp, FindDeclaration(*setUp, "main")), 0);
  // Another script uses the matrix the first one set.
  const auto user = compileText("(declare main (3drotate $x $y $z 1.5 -2 0.25))");
  EXPECT_EQ(Evaluate(*user, FindDeclaration(*user, "main")), 0);
  const double point[3] = {1.5, -2, 0.25};
  double expected[3];
  rotateReference(point, expected);
  EXPECT_NEAR(GetVariable(*user, "x"), expected[0], 1e-12);
  EXPECT_NEAR(GetVariable(*user, "y"), expected[1], 1e-12);
  EXPECT_NEAR(GetVariable(*user, "z"), expected[2], 1e-12);
  // Element 7 is row 2, column 1 in row order, counted from 0, where the product leaves just
  // sin(u). A transposed matrix would fail here.
  EXPECT_NEAR(CurrentRotationMatrix()[7], std::sin(u), 1e-15);
}

// The empty braces zero the spectrum and waveform bytes, so a test sets only the samples it cares
// about.
FrameData quietFrame() {
  FrameData frame{};
  return frame;
}

TEST(QuarbelRuntime, MeasuresPeaksFromTheWaveform) {
  FrameData frame = quietFrame();
  for (int i = 0; i < WaveformSamples; ++i) frame.waveform[1][i] = 37;  // flat: no steps
  UpdateAudioMeasures(frame);
  for (double measure : CurrentAudioMeasures()) EXPECT_EQ(measure, 0.0);

  // The left channel jumps across the full byte range at each sample, which must give exactly 1.
  for (int i = 0; i < WaveformSamples; ++i) frame.waveform[0][i] = (i % 2) ? 127 : -128;
  frame.waveform[1][1] = 101;  // two steps of 64: S = 128
  UpdateAudioMeasures(frame);
  const AudioMeasures& m = CurrentAudioMeasures();
  EXPECT_EQ(m[LeftPeak], 1.0);
  EXPECT_DOUBLE_EQ(m[RightPeak], 0.5 / 127);
  EXPECT_DOUBLE_EQ(m[MidPeak], (1.0 + 0.5 / 127) / 2);
  // The spectrum is still all zero, so the band measures stay 0 however loud the waveform is.
  for (int i = LeftBass; i <= MidTreble; ++i) EXPECT_EQ(m[i], 0.0) << AudioMeasureNames[i];

  // Bound variables receive the values on LoadAudioMeasures, whatever case the script uses.
  auto context = compileText("(declare main (+ $leftpeak $MIDPEAK))");
  BindAudioMeasures(*context);
  // Binding alone copies nothing: the variables read 0 although the measures are already computed,
  // until LoadAudioMeasures runs.
  EXPECT_EQ(Evaluate(*context, FindDeclaration(*context, "main")), 0.0);
  LoadAudioMeasures(*context);
  EXPECT_DOUBLE_EQ(Evaluate(*context, FindDeclaration(*context, "main")), m[LeftPeak] + m[MidPeak]);
}

// Positions are held to 0..1, scaled to the last index and rounded down: 0.5 reads spectrum byte
// 0.5 * 255 = 127.5, so 127, and waveform sample 0.5 * 511 = 255.5, so 255. NaN reads index 0.
// Bytes are signed and divided by 256.
TEST(QuarbelRuntime, ReadsSpectrumAndWaveformBytes) {
  FrameData frame = quietFrame();
  frame.spectrum[0][0] = 10;
  frame.spectrum[0][127] = 127;
  frame.spectrum[0][255] = 200;  // reads as -56
  frame.spectrum[1][254] = 5;
  frame.waveform[0][0] = -128;
  frame.waveform[0][511] = 64;
  frame.waveform[1][255] = -3;
  UpdateAudioMeasures(frame);
  expectValues({
      {"(lspect 2)", -56 / 256.0},      {"(lspect 1)", -56 / 256.0},  {"(lspect -1)", 10 / 256.0},
      {"(lspect 0.5)", 127 / 256.0},    {"(lspect (sqrt -1))", 10 / 256.0},
      {"(lspect 1e300)", -56 / 256.0},  {"(rspect 0.999)", 5 / 256.0},
      {"(lwave -1)", -128 / 256.0},     {"(lwave 1)", 64 / 256.0},    {"(lwave 1e300)", 64 / 256.0},
      {"(rwave 0.5)", -3 / 256.0},      {"(rwave 0)", 0},
  });
}

TEST(QuarbelRuntime, StopsRunawayLoopsWithinOneRun) {
  MessageLog log;
  const char* runaways[] = {
      "(while 1 1)",
      "(while 1 (+ 1 2))",
      "(loop $i 0 1e300 0)",
      "(loop $i 1e17 2e17 0)",  // k + 1 == k
      "(loop $i 0 1e9 (loop $j 0 1e9 (while 1 0)))",
  };
  for (const char* expression : runaways) {
    Expression e(expression);
    e();
    const std::string message = log.takeLog();
    EXPECT_NE(message.find("Loop stopped: more than 4000000 steps in one run"), std::string::npos)
        << expression << " -> " << message;
    // One message per run, also when several loops are stopped.
    EXPECT_EQ(message.find("Loop stopped", message.find("Loop stopped") + 1), std::string::npos);
    // Later runs of a script that was stopped get the small budget, and are stopped again.
    e();
    EXPECT_NE(log.takeLog().find("Loop stopped: more than 10000 steps in one run"),
              std::string::npos)
        << expression;
  }
  // Rounds of (while 1 (+= $n 1)) cost two steps each (the enclosing calls add one or two).
  Expression counter("(while 1 (+= $n 1))");
  counter();
  // $n keeps its value between runs, so the second run is measured as a difference. At two steps a
  // round, the 4000000 steps named in the message allow about 2000000 rounds, and the later 10000
  // about 5000.
  const double firstRun = counter.variable("n");
  EXPECT_NEAR(firstRun, EvaluationBudget / 2.0, 2.0);
  counter();
  EXPECT_NEAR(counter.variable("n") - firstRun, RunawayEvaluationBudget / 2.0, 2.0);
  log.takeLog();
  // Heavy but finite work is not cut short.
  Expression heavy("(block (loop $i 1 1000 (loop $j 1 300 (+= $n 1))) $n)");
  // 1000 * 300 rounds stay below the first-run budget, so the full count must come out and nothing
  // is logged.
  EXPECT_EQ(heavy(), 300000);
  EXPECT_EQ(log.takeLog(), "");
}

TEST(QuarbelRuntime, CommonSetUpSetsPiThenRunsInit) {
  auto context = compileText(
      "(declare init (set $twoPi (* 2 $pi)) (+= $runs 1)) (declare move (set $x $twoPi))");
  // Clearing the variable first proves that the set-up writes it. init reads $pi, so the value
  // must be stored before init runs.
  SetVariable(*context, "Pi", 0);
  RunCommonSetUp(*context);
  EXPECT_EQ(GetVariable(*context, "PI"), 3.141592653589793);
  EXPECT_EQ(GetVariable(*context, "twopi"), 2 * 3.141592653589793);
  // A context keeps its values from one use to the next; init runs on every set-up.
  RunCommonSetUp(*context);
  EXPECT_EQ(GetVariable(*context, "runs"), 2);
  // Reading a missing name creates it at 0.
  const size_t before = context->variableCount();
  EXPECT_EQ(GetVariable(*context, "never_written"), 0.0);
  EXPECT_EQ(context->variableCount(), before + 1);
  EXPECT_EQ(FindVariable(*context, "NEVER_WRITTEN"), FindVariable(*context, "never_written"));
}

TEST(QuarbelRuntime, EchoPrintsAndReturnsItsArgument) {
  Expression e("(echo (/ 5 2))");
  ::testing::internal::CaptureStdout();
  const double value = e();
  // Moves text still in the C library's buffer to the captured stream before it is read back.
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "2.500000\n");
  EXPECT_EQ(value, 2.5);
}

TEST(QuarbelRuntime, GrowsPastTheOriginal256Variables) {
  std::string text = "(declare main ";
  for (int i = 0; i < 600; ++i) text += "(set $v" + std::to_string(i) + " " + std::to_string(i) + ")\n";
  text += ")";
  for (int i = 0; i < 300; ++i) text += "\n(declare d" + std::to_string(i) + " " + std::to_string(i) + ")";
  EXPECT_EQ(testing_support::compileMessages(text), "");
  const auto context = compileText(text);
  ASSERT_NE(context, nullptr);
  RunDeclaration(*context, "main");
  // The count is exact, so a fresh context holds no variables beyond those the script names. The
  // last variable and declaration are read back because a table of fixed size would lose those
  // first.
  EXPECT_EQ(context->variableCount(), 600u);
  EXPECT_EQ(GetVariable(*context, "v0"), 0);
  EXPECT_EQ(GetVariable(*context, "v599"), 599);
  EXPECT_EQ(context->declarationCount(), 301u);
  EXPECT_EQ(Evaluate(*context, FindDeclaration(*context, "d299")), 299);
}

}  // namespace
}  // namespace quarbel
