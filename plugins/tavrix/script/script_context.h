#pragma once
// A compiled Quarbel script: its variables, arrays and named declarations, and the compiled
// expression tree they refer to. A context owns everything it points to; the addresses of its
// variable cells and array elements never change, so compiled code and the layers that bind
// names hold plain pointers to them.
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/flat_code.h"

namespace quarbel {

struct FunctionEntry;
struct ScriptContext;

enum class NodeKind : uint8_t { Constant = 1, VariableRef = 2, Call = 3, ArrayElement = 4 };

// Elements 0..4095, grown in steps of 32 when touched. A deque keeps the address of every element
// while it grows, so a target resolved before a function evaluates its other arguments (LOOP,
// POLAR, CART, 3DROTATE) still points at the element when the value is stored.
struct ScriptArray {
  static constexpr int MaxElements = 4096;
  static constexpr int GrowthStep = 32;

  // The cell of element index (0..MaxElements-1), growing the array; new elements read 0.0.
  double* element(int index);
  size_t capacity() const { return elements.size(); }

  std::deque<double> elements;
};

struct ScriptNode {
  NodeKind kind = NodeKind::Constant;
  double constant = 0.0;                    // Constant
  double* cell = nullptr;                   // VariableRef
  const FunctionEntry* function = nullptr;  // Call
  std::vector<ScriptNode*> arguments;       // Call, in written order
  ScriptArray* array = nullptr;             // ArrayElement
  ScriptNode* index = nullptr;              // ArrayElement
  FlatCode flat;                            // a declaration body's flat form, when it has one
};

struct Declaration {
  std::string name;
  ScriptNode* body;  // a Call of DECLARE
};

// The nine per-frame audio values, in this order (see runtime.h).
inline constexpr int AudioMeasureCount = 9;

struct ScriptContext {
  ScriptContext() = default;
  ScriptContext(const ScriptContext&) = delete;
  ScriptContext& operator=(const ScriptContext&) = delete;

  size_t variableCount() const { return cells.size(); }
  size_t declarationCount() const { return declarations.size(); }

  // Shown in runtime messages and by the script overlay.
  std::string name;

  // Scalars and arrays live in separate name spaces; both are keyed by the upper-case name.
  std::unordered_map<std::string, double*> variables;
  std::unordered_map<std::string, ScriptArray*> arrays;
  std::deque<double> cells;
  std::deque<ScriptArray> arrayStore;

  // In the order they were written; the first of two equal names wins.
  std::vector<Declaration> declarations;
  std::deque<ScriptNode> nodes;

  // Filled by BindAudioMeasures; null until then.
  std::array<double*, AudioMeasureCount> audioMeasureCells{};

  // Set when a run of this script was stopped by the evaluation budget (runtime.h).
  bool exceededEvaluationBudget = false;
};

// The cell of a scalar variable (any case), created at 0.0 when missing.
double* FindVariable(ScriptContext& context, std::string_view name);
void SetVariable(ScriptContext& context, std::string_view name, double value);
double GetVariable(ScriptContext& context, std::string_view name);

// The array of that name (any case), created empty when missing.
ScriptArray* FindArray(ScriptContext& context, std::string_view name);

// The body of the first declaration with that name (any case), or null.
const ScriptNode* FindDeclaration(const ScriptContext& context, std::string_view name);
// Evaluates the declaration when present and drops its result.
void RunDeclaration(ScriptContext& context, std::string_view name);

// The set-up every layer performs each time it chooses a script: "Pi", then "init".
void RunCommonSetUp(ScriptContext& context);

// Upper-case ASCII copy, the key of every case-insensitive name.
std::string UpperCase(std::string_view text);

}  // namespace quarbel
