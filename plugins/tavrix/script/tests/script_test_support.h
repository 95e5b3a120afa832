#pragma once
// Helpers shared by the script tests: compile a text, evaluate one expression, collect messages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "script/compiler.h"
#include "script/error_sink.h"
#include "script/runtime.h"

namespace quarbel::testing_support {

inline std::unique_ptr<ScriptContext> compileText(const std::string& text) {
  StageBuiltInScript(text);
  return CompileScript(nullptr);
}

// The compile messages of text in the script-check form ("Error: <line>: <message>\n"), empty
// when it compiles.
inline std::string compileMessages(const std::string& text) {
  std::string result;
  ScriptCheckScope check(result);
  const auto context = compileText(text);
  EXPECT_EQ(context == nullptr, !result.empty()) << text;
  return result;
}

// Compiles "(declare main <expression>)" and evaluates main once.
struct Expression {
  explicit Expression(const std::string& expression)
      : context(compileText("(declare main " + expression + ")")) {}
  double operator()() { return Evaluate(*context, FindDeclaration(*context, "main")); }
  double variable(const char* name) { return GetVariable(*context, name); }
  std::unique_ptr<ScriptContext> context;
};

// Turns debugging on with the log in a fresh temporary folder; everything the "message box"
// showed since the last call is read back by takeLog().
class MessageLog {
 public:
  MessageLog() {
    folder = std::filesystem::temp_directory_path() /
             ("quarbel-log-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    SetErrorLogBeside((folder / "settings.ini").string());
    SetDebugScripts(true);
  }
  ~MessageLog() {
    SetDebugScripts(false);
    std::filesystem::remove_all(folder);
  }
  std::string takeLog() {
    const std::string path = ErrorLogPath();
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    std::filesystem::remove(path);
    ForgetShownMessages();  // the next message is shown even when it equals an earlier one
    return text.str();
  }

 private:
  std::filesystem::path folder;
};

}  // namespace quarbel::testing_support
