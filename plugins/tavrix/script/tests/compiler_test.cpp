/*
 * Checks the Quarbel compiler through its visible results: the exact messages a faulty text gives,
 * and the values, variables and declarations a good one leaves behind. Message tests compare the
 * complete output of compileMessages with a string. Value tests compile a text or a single
 * Expression, run it, then read the result or the variable cells it wrote. Scanner limits are
 * covered as well, since a cut line or token shows up as a changed value or line number. The last
 * two tests go through the file system instead of a text in memory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <string>

#include "damaged_files.h"
#include "script/compiler.h"
#include "script/runtime.h"
#include "script_test_support.h"

namespace quarbel {
namespace {

using testing_support::compileMessages;
using testing_support::compileText;
using testing_support::Expression;

// One faulty script and the whole output it must give, so the line number, the wording and the
// closing line break all count.
struct CompileErrorCase {
  const char* text;
  const char* expected;  // in the script-check form
};

TEST(QuarbelCompiler, ReportsEachErrorWithItsWordingAndLine) {
  const CompileErrorCase cases[] = {
      {"(declare move (set $x 1)", "Error: 1: Unexpected end of file\n"},
      {"(declare move\n(set $x 1)\n\n", "Error: 3: Unexpected end of file\n"},
      {"(declare", "Error: 1: Unexpected end of file\n"},
      {"(", "Error: 1: Unexpected end of file\n"},
      {"(declare a (", "Error: 1: Unexpected end of file\n"},
      {"(declare a [", "Error: 1: Unexpected end of file\n"},
      {"(declare a [$b 1", "Error: 1: Unexpected end of file\n"},
      {"(declare 1abc 1)", "Error: 1: Invalid function name\n"},
      {"(declare ( 1)", "Error: 1: Invalid function name\n"},
      {"(declare init (set x 1))", "Error: 1: Not enough arguments to function 'SET' (should be 2)\n"},
      {"(declare init (rnd 1 2 3))",
       "Error: 1: Too many arguments to function 'RND' (should be 0-2)\n"},
      {"(declare init (mod 5))", "Error: 1: Not enough arguments to function '%' (should be 2)\n"},
      {"(declare init (if 1 2 3 4))",
       "Error: 1: Too many arguments to function 'IF' (should be 2-3)\n"},
      {"(declare init (- 1 2 3))", "Error: 1: Too many arguments to function '-' (should be 2)\n"},
      {"(declare init (+ 1))", "Error: 1: Not enough arguments to function '+' (should be 2+)\n"},
      {"(declare init (case))", "Error: 1: Not enough arguments to function 'CASE' (should be 1+)\n"},
      {"(declare init (foo 1))", "Error: 1: Invalid function 'foo'\n"},
      {"(declare init [a 1])", "Error: 1: Variable required\n"},
      {"(declare init [$a 1 2])", "Error: 1: Expected ']'\n"},
      {"(declare init [$a])", "Error: 1: Invalid Array specification\n"},
      {"(declare init [$a )])", "Error: 1: Invalid Array specification\n"},
      {"(declare init [$9a 0])", "Error: 1: Invalid variable '9a'\n"},
      {"(declare init $9x)", "Error: 1: Invalid variable '9x'\n"},
      {"(declare init $)", "Error: 1: Invalid variable ''\n"},
      {"(declare init [$a $9x])", "Error: 1: Invalid variable '9x'\n"},
      {"x", "Error: 1: Expected '(' but got 'x'\n"},
      {"(declare a 1) )", "Error: 1: Expected '(' but got ')'\n"},
      {"(foo a)", "Error: 1: Expected 'DECLARE' but got 'foo'\n"},
      // The line is the one being read when the error is found.
      {"// header\n\n(declare a\n  (+ 1)\n)", "Error: 4: Not enough arguments to function '+' (should be 2+)\n"},
      {"(declare a 1)\n(declare b\n(/ 1\n))", "Error: 4: Not enough arguments to function '/' (should be 2)\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compileMessages(c.text), c.expected) << "script: " << c.text;
  }
}

// A text without declarations still compiles to a context; null is kept for failure.
TEST(QuarbelCompiler, AcceptsEmptyTextsCommentsAndAnyCase) {
  for (const char* text : {"", "\n\n", "// only a comment\n   // and another", " \t\r\n"}) {
    const auto context = compileText(text);
    ASSERT_NE(context, nullptr) << text;
    EXPECT_EQ(context->declarationCount(), 0u);
  }
  // Mixed case in the keywords, the variable and the array must all reach the same upper-case keys
  // that the lookups below use.
  const auto context = compileText("(Declare Init (SET $A 1) (sEt [$Arr 2] 5))");
  ASSERT_NE(context, nullptr);
  RunDeclaration(*context, "INIT");
  EXPECT_EQ(GetVariable(*context, "a"), 1.0);
  EXPECT_EQ(*FindArray(*context, "ARR")->element(2), 5.0);
}

TEST(QuarbelCompiler, SkipsBareWordsInArgumentPosition) {
  // "x", "+" and "]" add no argument; the call keeps its two real ones.
  Expression e("(set $v x + ] 7)");
  // The value of a SET call is the value it stored, so the result and the variable agree.
  EXPECT_EQ(e(), 7.0);
  EXPECT_EQ(e.variable("v"), 7.0);
}

// Reading stops at the first character that cannot continue a decimal number: "0x10" ends after 0,
// and "1e" drops an exponent that has no digits. Without any digits the value is 0. The comparison
// treats -0.0 and 0.0 as equal, so the sign of a zero is not pinned down here.
TEST(QuarbelCompiler, ReadsTheLongestDecimalPrefixOfANumber) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* token;
    double value;
  } cases[] = {{"1e3", 1000.0}, {".5", 0.5},     {"-2.5abc", -2.5}, {"-", 0.0},
               {".", 0.0},      {"-.5", -0.5},  {"1e", 1.0},       {"1e+2", 100.0},
               {"2E-1x", 0.2},  {"0x10", 0.0},  {"-inf", 0.0},     {"-nan", 0.0},
               {"1e999", inf},  {"007", 7.0},   {"3.", 3.0},       {"1.5.5", 1.5}};
  for (const auto& c : cases) {
    Expression e(c.token);
    ASSERT_NE(e.context, nullptr) << c.token;
    EXPECT_EQ(e(), c.value) << "token " << c.token;
  }
}

TEST(QuarbelCompiler, CommentsAndLineEndsEndTokens) {
  Expression e("(+ $a// the rest is a comment\n$b)");
  ASSERT_NE(e.context, nullptr);
  // Values are set after compiling because the compiled code reads the same cells by pointer.
  SetVariable(*e.context, "a", 1);
  SetVariable(*e.context, "b", 2);
  EXPECT_EQ(e(), 3.0);
  // SetVariable creates a missing name, so a count of 2 shows that the compiled text used just
  // these two; a token that had swallowed the "//" would have added a third.
  EXPECT_EQ(e.context->variableCount(), 2u);
}

TEST(QuarbelCompiler, CutsTokensAfter63Characters) {
  // "$" and 62 letters make one token; the remaining "BBBB" is a skipped word.
  const std::string name(62, 'A');
  Expression e("(set $" + name + "BBBB 5)");
  ASSERT_NE(e.context, nullptr);
  e();
  EXPECT_EQ(e.variable(name.c_str()), 5.0);
}

TEST(QuarbelCompiler, TakesALineLongerThan8191CharactersAsTwoLines) {
  // "12" straddles the 8191st character: it reads as 1 and, on the next line, 2.
  std::string text = "(declare main (+ 0 ";
  // The text so far has 19 characters, so 8171 spaces bring it to 8190 and the "1" becomes the
  // 8191st. The sum is then 0 + 1 + 2 = 3; an uncut line would give 12.
  text += std::string(8190 - text.size(), ' ') + "12))";
  const auto context = compileText(text);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(Evaluate(*context, FindDeclaration(*context, "main")), 3.0);
  // The cut counts as a line break for the line numbers, and a break right after the 8191st
  // character belongs to that line.
  EXPECT_EQ(compileMessages(text + " (foo"), "Error: 2: Expected 'DECLARE' but got 'foo'\n");
  EXPECT_EQ(compileMessages(std::string(8191, ' ') + "\n(foo"),
            "Error: 2: Expected 'DECLARE' but got 'foo'\n");
}

TEST(QuarbelCompiler, KeepsVariablesAndArraysApart) {
  // With shared storage the second SET would overwrite the first and the sum would be 4.
  Expression e("(block (set $a 1) (set [$a 0] 2) (+ $a [$a 0]))");
  EXPECT_EQ(e(), 3.0);
  EXPECT_EQ(e.variable("a"), 1.0);
}

TEST(QuarbelCompiler, FindsTheFirstDeclarationOfAName) {
  const auto context = compileText("(declare Move 1) (declare MOVE 2) (declare color 3)");
  ASSERT_NE(context, nullptr);
  // Both declarations of the repeated name are kept; only the lookup prefers the first.
  EXPECT_EQ(context->declarationCount(), 3u);
  EXPECT_EQ(Evaluate(*context, FindDeclaration(*context, "move")), 1.0);
  EXPECT_EQ(FindDeclaration(*context, "waveform"), nullptr);
  RunDeclaration(*context, "waveform");  // absent: nothing happens
}

TEST(QuarbelCompiler, RefusesNestingBeyondTheLimit) {
  // Wraps depth - 1 additions around a 1, so the value equals the depth: nested(3) is (+ 1 (+ 1
  // 1)), which gives 3.
  auto nested = [](int depth) {
    std::string text = "(declare main ";
    for (int i = 1; i < depth; ++i) text += "(+ 1 ";
    text += "1";
    for (int i = 1; i < depth; ++i) text += ")";
    return text + ")";
  };
  // The declaration body is the first level.
  const auto deepest = compileText(nested(MaxNestingDepth));
  ASSERT_NE(deepest, nullptr);
  // Each addition holds its left 1 while the inner one is worked out, which takes more than
  // FlatStackSize values, so the tree walk computes this result.
  EXPECT_EQ(Evaluate(*deepest, FindDeclaration(*deepest, "main")), MaxNestingDepth);
  EXPECT_EQ(compileMessages(nested(MaxNestingDepth + 1)),
            "Error: 1: Expression nested too deeply (more than 256 levels)\n");
  // The second bracket already fails as the array's variable, so the nesting limit is not reached.
  EXPECT_EQ(compileMessages("(declare main " + std::string(100000, '[')),
            "Error: 1: Variable required\n");
  std::string calls = "(declare main ";
  for (int i = 0; i < 100000; ++i) calls += "(+ 1 ";
  // None of these calls is closed, so the limit has to be applied on the way down, before the end
  // of the text is noticed.
  EXPECT_EQ(compileMessages(calls), "Error: 1: Expression nested too deeply (more than 256 levels)\n");
}

TEST(QuarbelCompiler, CompilesFilesAndSkipsWhatCannotBeRead) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const std::string folder = ::testing::TempDir() + "quarbel-files-" + std::to_string(getpid());
  std::filesystem::create_directories(folder);
  const std::string script = folder + "/ripple.tms";
  // The temporary stream closes at the end of this statement, so the text is on disk before it is
  // compiled.
  std::ofstream(script) << "// a test\r\n(declare init (set $x 2))\r\n";
  const auto context = CompileScript(script.c_str());
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->name, script);
  RunDeclaration(*context, "init");
  EXPECT_EQ(GetVariable(*context, "x"), 2.0);

  // Missing files, folders and FIFOs give none and no message.
  const std::string fifo = folder + "/pipe.tms";
  // Nothing ever writes to this pipe, so an ordinary blocking open for reading would wait forever.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string messages;
  {
    ScriptCheckScope check(messages);
    EXPECT_EQ(CompileScript((folder + "/missing.tms").c_str()), nullptr);
    EXPECT_EQ(CompileScript(folder.c_str()), nullptr);
    EXPECT_EQ(CompileScript(fifo.c_str()), nullptr);
  }
  EXPECT_EQ(messages, "");
  std::filesystem::remove_all(folder);
}

TEST(QuarbelCompiler, DamagedAndOddScriptFilesGiveNoneWithinLimits) {
  ::testing_support::expectDamagedFilesRefused(::testing_support::FileLayout::Text, "ripple.tms",
                                             [](const std::string& path) {
                                               // Declared before the scope that refers to it, so it
                                               // outlives that scope.
                                               std::string messages;
                                               ScriptCheckScope check(messages);
                                               return CompileScript(path.c_str()) != nullptr;
                                             });
}

}  // namespace
}  // namespace quarbel
