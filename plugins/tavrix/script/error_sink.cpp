#include "script/error_sink.h"

#include <cstdio>
#include <string>

#include "platform/app_folders.h"
#include "runtime_state.h"

namespace quarbel {
namespace {

void write(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  if (std::FILE* log = std::fopen(ErrorLogPath().c_str(), "a")) {
    std::fputs(text.c_str(), log);
    std::fclose(log);
  }
}

// 10, 100, 1000, ...
bool isPowerOfTen(uint64_t n) {
  if (n < 10) return false;
  while (n >= 10 && n % 10 == 0) n /= 10;
  return n == 1;
}

// More distinct messages than this and the count starts afresh (each is then shown once more).
constexpr size_t MaxRememberedMessages = 256;

// The stand-in for a warning message box: title and text on standard error and in the log.
// A move script runs once per pixel, so a faulty one raises the same message millions of times
// per map, and a colour script hundreds of times per frame. Each distinct message is shown once;
// its repeats are only counted, and the count is written when it reaches 10, 100, 1000, ...
void showMessage(const char* title, const std::string& text) {
  const std::string message = std::string(title) + "\n" + text + "\n";
  auto& shown = scriptRuntime.shownMessages;
  const auto found = shown.find(message);
  if (found != shown.end()) {
    if (isPowerOfTen(++found->second)) {
      write(message + "(repeated " + std::to_string(found->second) + " times since)\n\n");
    }
    return;
  }
  if (shown.size() >= MaxRememberedMessages) shown.clear();
  shown.emplace(message, 0);
  write(message + "\n");
}

}  // namespace

void SetDebugScripts(bool on) {
  scriptRuntime.debugScripts = on;
  ForgetShownMessages();
}

void ForgetShownMessages() { scriptRuntime.shownMessages.clear(); }
bool DebugScripts() { return scriptRuntime.debugScripts; }

void SetErrorLogBeside(const std::string& settingsFile) {
  const size_t slash = settingsFile.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : settingsFile.substr(0, slash + 1);
  scriptRuntime.errorLogPath = folder + ErrorLogFileName;
}

std::string ErrorLogPath() {
  if (scriptRuntime.errorLogPath.empty()) return platform::settingsFolder() + ErrorLogFileName;
  return scriptRuntime.errorLogPath;
}

ScriptCheckScope::ScriptCheckScope(std::string& result) : previous(scriptRuntime.checkResult) {
  scriptRuntime.checkResult = &result;
}

ScriptCheckScope::~ScriptCheckScope() { scriptRuntime.checkResult = previous; }

void ReportCompileError(const std::string& scriptName, int line, std::string_view message) {
  if (scriptRuntime.checkResult) {
    *scriptRuntime.checkResult +=
        "Error: " + std::to_string(line) + ": " + std::string(message) + "\n";
    return;
  }
  if (!scriptRuntime.debugScripts) return;
  showMessage(CompileErrorTitle, "Script: " + scriptName + "\nLine: " + std::to_string(line) +
                                     "\n\n" + std::string(message));
}

void ReportRuntimeError(const std::string& scriptName, std::string_view message) {
  if (!scriptRuntime.debugScripts) return;
  showMessage(RuntimeErrorTitle, "Sciprt: " + scriptName + "\n\n" + std::string(message));
}

}  // namespace quarbel
