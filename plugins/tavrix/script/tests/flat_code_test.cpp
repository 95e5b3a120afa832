// The flat form of a declaration against the tree walk it replaces: same results, same stored
// values, same messages and the same step count for the evaluation budget, bit for bit.
#include "script/flat_code.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/runtime_random.h"
#include "script/runtime.h"
#include "script/runtime_state.h"
#include "script_test_support.h"

namespace quarbel {
namespace {

using testing_support::compileText;
using testing_support::MessageLog;

// Equal bits, or both NaN: which of two NaN operands an addition passes on (and so a NaN's sign)
// is the compiler's choice of operand order in either walk; no function of the language tells
// NaNs apart, and a NaN gives the same source point or colour whatever its bits.
bool sameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// One script compiled twice: one copy runs flat, the other through the tree.
struct Twins {
  explicit Twins(const std::string& text) : flat(compileText(text)), tree(compileText(text)) {}

  // Every variable of both copies set to the same value, drawn from seed.
  void setVariables(uint32_t seed) {
    platform::srand(seed);
    for (auto& [name, cell] : flat->variables) {
      const int draw = platform::rand();
      // Mostly small numbers, sometimes 0 or a negative zero (divisors, flags).
      const double value = draw % 7 == 0 ? 0.0 : draw % 11 == 0 ? -0.0 : (draw % 2001 - 1000) / 250.0;
      *cell = value;
      *FindVariable(*tree, name) = value;
    }
  }

  // Runs declaration i of both with the same random numbers; "" when they agree.
  std::string runAndCompare(size_t i, uint32_t seed) {
    const ScriptNode* flatBody = flat->declarations[i].body;
    const ScriptNode* treeBody = tree->declarations[i].body;
    platform::srand(seed);
    const double flatResult = Evaluate(*flat, flatBody);
    const uint64_t flatSteps = scriptRuntime.evaluationSteps;
    platform::srand(seed);
    const double treeResult = EvaluateByTree(*tree, treeBody);
    const uint64_t treeSteps = scriptRuntime.evaluationSteps;
    std::ostringstream difference;
    const std::string& name = flat->declarations[i].name;
    if (!sameBits(flatResult, treeResult)) {
      difference << name << " gave " << flatResult << " flat, " << treeResult << " by the tree\n";
    }
    if (flatSteps != treeSteps) {
      difference << name << " counted " << flatSteps << " steps flat, " << treeSteps << " by the tree\n";
    }
    for (const auto& [variable, cell] : flat->variables) {
      const double expected = *FindVariable(*tree, variable);
      if (!sameBits(*cell, expected)) {
        difference << name << ": $" << variable << " is " << *cell << " flat, " << expected << " by the tree\n";
      }
    }
    for (const auto& [array, elements] : flat->arrays) {
      if (elements->elements != FindArray(*tree, array)->elements) difference << name << ": array " << array << " differs\n";
    }
    return difference.str();
  }

  std::unique_ptr<ScriptContext> flat, tree;
};

TEST(QuarbelFlatCode, AgreesWithTheTreeOnTrickyExpressions) {
  MessageLog log;
  // Evaluation order, short ways out, branches as operands (jump destinations), stores, and a
  // loop that ends on the budget: its last index shows the steps counted before it.
  const char* const cases[] = {
      "(/ (set $a 3) (set $b 0))",     "(/ (set $a 3) (set $b -0.0))", "(/ $a $b)",
      "(pow (set $a 2) (set $b 10))",  "(pow $a $b)",                  "(+ 1 (if $c $a) (if $c 2 $b))",
      "(* (if $c $a $b) (if (! $c) 3 $a))", "(- (if (sqrt -1) 1 2) $b)",  "(/= $a $b)",
      "(block (+= $a 2) (-= $b $a) (*= $c $b) $c)", "(set [$t 3] (+ $a $b))",
      "(+ [$t (set $i 3)] (set [$t $i] 5) [$t 3])", "(+ 1 (* 2 3) (loop $i 0 1e9 1))",
      "(block (set $n 0) (while (< $n 5) (+= $n 1)) (+ $n (sin $a) (cos $b) (tan $c)))",
      "(+ (abs $a) (trunc $b) (sqrt $c) (atan $a) (asin $b) (acos $c) (sign $a) (log $b) (exp $c))",
      "(+ (pos $a) (neg $b) (== $a $b) (!= $a $c) (< $a $b) (<= $b $c) (> $c $a) (>= $a $a))",
      "(+ (rnd 1 2) (% $a $b) (&& $a $b) (|| $b $c) (wrap $a -1 1) (clamp $b 0 1) (case $c 1 2 3))",
      "(* (+ $a 1) (- 2 $b) (* $c 3) 4)",
  };
  for (const char* expression : cases) {
    Twins twins("(declare main " + std::string(expression) + ")");
    ASSERT_NE(twins.flat, nullptr) << expression;
    ASSERT_FALSE(twins.flat->declarations[0].body->flat.empty()) << expression << " runs flat";
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      twins.setVariables(seed);
      log.takeLog();
      const std::string difference = twins.runAndCompare(0, seed);
      EXPECT_EQ(difference, "") << expression << " (seed " << seed << ")";
    }
  }
}

TEST(QuarbelFlatCode, RaisesTheTreesMessages) {
  MessageLog log;
  for (const char* expression : {"(/ 1 0)", "(block (set $a 1) (/= $a 0))"}) {
    Twins twins("(declare main " + std::string(expression) + ")");
    Evaluate(*twins.flat, twins.flat->declarations[0].body);
    const std::string flatLog = log.takeLog();
    EvaluateByTree(*twins.tree, twins.tree->declarations[0].body);
    EXPECT_EQ(flatLog, log.takeLog()) << expression;
    EXPECT_NE(flatLog.find("Divide by Zero"), std::string::npos) << flatLog;
  }
}

// Every script that comes with Tavrix, each declaration run in order from the same variables.
TEST(QuarbelFlatCode, AgreesWithTheTreeOnTheScriptLibrary) {
  MessageLog log;
  int scripts = 0, flatDeclarations = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(TAVRIX_SCRIPT_LIBRARY)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    Twins twins(text.str());
    if (!twins.flat) continue;  // a script that does not compile has nothing to run
    ++scripts;
    for (const Declaration& declaration : twins.flat->declarations) flatDeclarations += !declaration.body->flat.empty();
    for (uint32_t seed = 1; seed <= 20; ++seed) {
      twins.setVariables(seed);
      for (size_t i = 0; i < twins.flat->declarations.size(); ++i) {
        EXPECT_EQ(twins.runAndCompare(i, seed * 100 + i), "") << entry.path() << " (seed " << seed << ")";
      }
    }
    log.takeLog();
  }
  EXPECT_GT(scripts, 20) << "the library was found";
  EXPECT_GT(flatDeclarations, scripts) << "most declarations run flat: the comparison is not of the tree with itself";
}

TEST(QuarbelFlatCode, KeepsADeclarationTooDeepForItsStackOnTheTree) {
  // Each (+ 1 ...) keeps one value waiting while the next level runs.
  std::string deep = "0";
  for (int i = 0; i < FlatStackSize + 8; ++i) deep = "(+ 1 " + deep + ")";
  Twins twins("(declare main " + deep + ")");
  ASSERT_NE(twins.flat, nullptr);
  EXPECT_TRUE(twins.flat->declarations[0].body->flat.empty());
  EXPECT_EQ(Evaluate(*twins.flat, twins.flat->declarations[0].body), FlatStackSize + 8);
}

}  // namespace
}  // namespace quarbel
