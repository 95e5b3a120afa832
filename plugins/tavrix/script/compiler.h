#pragma once
// Turns Quarbel text into a ScriptContext.
#include <memory>
#include <string_view>

#include "script/script_context.h"

namespace quarbel {

// Compiles a script file (fileName) or, with null, the built-in text last staged with
// StageBuiltInScript, which messages name "Internal". Returns null when the file cannot be
// opened (silently; only regular files are read) or when the text has an error (reported
// through the ErrorSink, error_sink.h). The context is named after fileName or "Internal".
std::unique_ptr<ScriptContext> CompileScript(const char* fileName);

// The text that CompileScript(nullptr) compiles next (the default script of a layer).
void StageBuiltInScript(std::string_view text);

// Expressions nested deeper than this are refused at compile time, so evaluation, which
// recurses once per level, stays well inside any thread's stack.
inline constexpr int MaxNestingDepth = 256;

}  // namespace quarbel
