#include "script/error_sink.h"

#include <cstdio>
#include <string>

#include "platform/app_folders.h"
#include "runtime_state.h"

namespace quarbel {
namespace {

// The stand-in for a warning message box: title and text on standard error and in the log.
void showMessage(const char* title, const std::string& text) {
  std::fprintf(stderr, "%s\n%s\n\n", title, text.c_str());
  std::fflush(stderr);
  if (std::FILE* log = std::fopen(ErrorLogPath().c_str(), "a")) {
    std::fprintf(log, "%s\n%s\n\n", title, text.c_str());
    std::fclose(log);
  }
}

}  // namespace

void SetDebugScripts(bool on) { scriptRuntime.debugScripts = on; }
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
