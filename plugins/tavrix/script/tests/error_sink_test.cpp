/*
 * Checks which script messages reach stderr and the log file, and in what form. The cases that
 * raise messages build a MessageLog first, because it points the log at a fresh folder and turns
 * debugging on. The debug setting outlives a single call, so a case that needs it off changes it
 * after that.
 */
#include <gtest/gtest.h>

#include <string>

#include "script/compiler.h"
#include "script/error_sink.h"
#include "script/runtime.h"
#include "script_test_support.h"

namespace quarbel {
namespace {

using testing_support::compileText;
using testing_support::Expression;
using testing_support::MessageLog;

TEST(QuarbelErrorSink, ShowsMessagesOnlyWhileDebuggingIsOn) {
  MessageLog log;
  SetDebugScripts(false);
  EXPECT_EQ(compileText("(declare init (foo 1))"), nullptr);
  Expression divide("(/ 1 0)");
  divide();
  EXPECT_EQ(log.takeLog(), "");

  SetDebugScripts(true);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(compileText("\n(declare init (foo 1))"), nullptr);
  divide();
  const std::string shown = ::testing::internal::GetCapturedStderr();
  const std::string expected =
      "Quarbel Compile Error\nScript: Internal\nLine: 2\n\nInvalid function 'foo'\n\n"
      "Quarbel Runtime Error\nSciprt: Internal\n\nDivide by Zero (/)\n\n";
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(log.takeLog(), expected);
}

// A move script fails once per pixel: each message is shown once, its repeats only counted.
TEST(QuarbelErrorSink, RepeatedMessagesAreCountedNotShown) {
  MessageLog log;
  Expression divide("(/ 1 0)");
  Expression remainder("(% 1 0)");
  const std::string divideBox = "Quarbel Runtime Error\nSciprt: Internal\n\nDivide by Zero (/)\n";
  const std::string remainderBox = "Quarbel Runtime Error\nSciprt: Internal\n\nDivide by Zero (Mod)\n";
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 1234; ++i) {
    divide();
    remainder();
  }
  const std::string shown = ::testing::internal::GetCapturedStderr();
  std::string expected = divideBox + "\n" + remainderBox + "\n";
  // Each message fails 1234 times, so 1233 are repeats and the counts 10, 100 and 1000 are passed.
  // Counting is per message, so the two boxes appear in turn at every mark.
  for (const char* count : {"10", "100", "1000"}) {
    for (const std::string& box : {divideBox, remainderBox}) {
      expected += box + "(repeated " + count + " times since)\n\n";
    }
  }
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(log.takeLog(), expected);
}

TEST(QuarbelErrorSink, PutsTheLogBesideTheSettingsFile) {
  SetErrorLogBeside("/some/folder/kelvara.ini");
  EXPECT_EQ(ErrorLogPath(), std::string("/some/folder/") + ErrorLogFileName);
  // A name without a folder part leaves just the log's file name.
  SetErrorLogBeside("relative.ini");
  EXPECT_EQ(ErrorLogPath(), ErrorLogFileName);
}

TEST(QuarbelErrorSink, ScriptCheckCollectsCompileMessagesWhateverTheSetting) {
  MessageLog log;
  for (bool debug : {false, true}) {
    SetDebugScripts(debug);
    std::string result = "earlier text\n";
    {
      // The text is appended, so what result held before must survive. The braces end the check
      // before the log is examined.
      ScriptCheckScope check(result);
      EXPECT_EQ(compileText("(declare init (foo))"), nullptr);
    }
    EXPECT_EQ(result, "earlier text\nError: 1: Invalid function 'foo'\n");
    EXPECT_EQ(log.takeLog(), "") << "a check shows no box";
  }
  // After the check, messages go to the box again.
  EXPECT_EQ(compileText("(declare init (foo))"), nullptr);
  // Debugging is still on from the second round of the loop, which this needs.
  EXPECT_NE(log.takeLog(), "");
}

}  // namespace
}  // namespace quarbel
