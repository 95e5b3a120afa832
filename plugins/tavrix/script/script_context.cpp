/*
 * Looks up and creates the named storage of a script, and runs its declarations by name. Names
 * pass through UpperCase first, so lookups ignore ASCII case. Variables and arrays are created on
 * demand in deques, whose elements keep their addresses as more are appended, while a missing
 * declaration gives null.
 */
#include "script/script_context.h"

#include "script/runtime.h"

namespace quarbel {

double* ScriptArray::element(int index) {
  if (static_cast<size_t>(index) >= elements.size()) {
    // Rounds up to whole steps: index 40 gives (40 / 32 + 1) * 32 = 64 elements, and index 4095
    // gives exactly 4096.
    elements.resize((static_cast<size_t>(index) / GrowthStep + 1) * GrowthStep, 0.0);
  }
  return &elements[static_cast<size_t>(index)];
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

double* FindVariable(ScriptContext& context, std::string_view name) {
  auto [entry, created] = context.variables.try_emplace(UpperCase(name), nullptr);
  if (created) entry->second = &context.cells.emplace_back(0.0);
  return entry->second;
}

void SetVariable(ScriptContext& context, std::string_view name, double value) {
  *FindVariable(context, name) = value;
}

// Reading a missing name creates it too, which raises variableCount.
double GetVariable(ScriptContext& context, std::string_view name) {
  return *FindVariable(context, name);
}

ScriptArray* FindArray(ScriptContext& context, std::string_view name) {
  auto [entry, created] = context.arrays.try_emplace(UpperCase(name), nullptr);
  if (created) entry->second = &context.arrayStore.emplace_back();
  return entry->second;
}

const ScriptNode* FindDeclaration(const ScriptContext& context, std::string_view name) {
  const std::string wanted = UpperCase(name);
  for (const Declaration& declaration : context.declarations) {
    if (UpperCase(declaration.name) == wanted) return declaration.body;
  }
  return nullptr;
}

void RunDeclaration(ScriptContext& context, std::string_view name) {
  if (const ScriptNode* body = FindDeclaration(context, name)) Evaluate(context, body);
}

void RunCommonSetUp(ScriptContext& context) {
  // Set before init runs, so init can already read $Pi.
  SetVariable(context, "Pi", 3.141592653589793);
  RunDeclaration(context, "init");
}

}  // namespace quarbel
