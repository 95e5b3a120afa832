#pragma once
// The table of Quarbel functions: names, argument counts and the routine of each.
#include <string_view>

#include "script/script_context.h"

namespace quarbel {

// A routine receives its call with the arguments unevaluated and evaluates them itself.
using FunctionRoutine = double (*)(ScriptContext& context, const ScriptNode& call);

struct FunctionEntry {
  static constexpr int Unbounded = -1;

  int id;                 // position in the table
  const char* name;       // as messages spell it
  int leastArguments;
  int greatestArguments;  // Unbounded: no upper limit
  FunctionRoutine evaluate;
};

// The entry of a name (any case; "MOD" is the second name of "%"), or null.
const FunctionEntry* FindFunction(std::string_view name);
// The entry every declaration body is a call of.
const FunctionEntry& DeclareFunction();

}  // namespace quarbel
