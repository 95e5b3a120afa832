#pragma once
// Where compile and runtime messages go.
//
// Ordinarily a message is shown only while "Debug Scripts (True-False)" is on. A plug-in on Linux
// links no window toolkit, so the "message box" is the title and text written to standard error
// and appended to a log file beside the plug-in settings file. During a script check (TavrixAPI)
// compile messages are appended to the caller's result text instead, whatever the setting.
#include <string>
#include <string_view>

namespace quarbel {

inline constexpr const char* CompileErrorTitle = "Quarbel Compile Error";
inline constexpr const char* RuntimeErrorTitle = "Quarbel Runtime Error";
inline constexpr const char* ErrorLogFileName = "Tavrix Script Errors.log";

// A message that was shown before is not shown again, only counted (the count is written at 10,
// 100, 1000, ... repeats). Switching debugging, or ForgetShownMessages, starts afresh.
void SetDebugScripts(bool on);
void ForgetShownMessages();
bool DebugScripts();

// The log goes into the folder of this settings file. Until it is set, the log goes into the
// program's settings folder (platform::settingsFolder()).
void SetErrorLogBeside(const std::string& settingsFile);
std::string ErrorLogPath();

// While one exists, compile messages are appended to result as "Error: <line>: <message>\n".
class ScriptCheckScope {
 public:
  explicit ScriptCheckScope(std::string& result);
  ~ScriptCheckScope();
  ScriptCheckScope(const ScriptCheckScope&) = delete;
  ScriptCheckScope& operator=(const ScriptCheckScope&) = delete;

 private:
  std::string* previous;
};

void ReportCompileError(const std::string& scriptName, int line, std::string_view message);
// message is what follows the script name, for example "Divide by Zero (/)".
void ReportRuntimeError(const std::string& scriptName, std::string_view message);

}  // namespace quarbel
