#pragma once
// The flat form of a declaration: its expression tree laid out as one array of instructions for a
// value stack, so a run walks an array instead of recursing through a routine per node. Only
// functions whose routines are plain arithmetic, tests, math or stores into variables are laid
// out; any other call (loops, arrays, random numbers, audio, ...) is one instruction that hands
// its subtree to the tree walk. Results, messages and the evaluation budget's step count are
// exactly those of the tree walk.
#include <cstdint>
#include <vector>

#include "math_functions.h"

namespace quarbel {

struct ScriptNode;
struct ScriptContext;

enum class FlatOp : uint8_t {
  Constant,  // push constant
  Load,      // push *cell
  Tree,      // push the tree walk's value of node
  Pop,
  Add, Subtract, Multiply,
  Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual, LogicalNot,
#define QUARBEL_MATH_INSTRUCTION(routine, instruction, expression) instruction,
  QUARBEL_MATH_FUNCTIONS(QUARBEL_MATH_INSTRUCTION)
#undef QUARBEL_MATH_INSTRUCTION
  PowerOfBelow,    // stack: exponent, base -> pow(base, exponent)
  DivisorCheck,    // a divisor of 0 on top: message, the result 0, jump to target
  DivideBelowBy,   // stack: divisor, dividend -> dividend / divisor
  Store, AddTo, SubtractFrom, MultiplyBy, DivideBy,  // *cell = (*cell op) top; top = the result
  JumpIfZero,      // pops; jumps to target when it was 0
  Jump,
};

// Where a two-value instruction (Add ... GreaterOrEqual) takes its right-hand value from: the
// stack, or straight from the cell or constant that would have been pushed just before it.
enum class FlatOperand : uint8_t { Stack, Cell, Constant };

struct FlatInstruction {
  FlatOp op = FlatOp::Constant;
  FlatOperand operand = FlatOperand::Stack;
  uint32_t steps = 0;   // calls the tree walk enters just before this instruction's work
  uint32_t target = 0;  // of jumps and DivisorCheck
  double constant = 0;
  double* cell = nullptr;
  const ScriptNode* node = nullptr;
};

using FlatCode = std::vector<FlatInstruction>;

// Values a run may hold at once; a declaration that needs more keeps to the tree walk.
inline constexpr int FlatStackSize = 64;

// The flat form of a declaration body, or empty when it needs too deep a stack.
FlatCode FlattenCode(const ScriptNode& body);

// One run of code (not empty); counts its steps on the budget's step count as the tree does.
double RunFlatCode(ScriptContext& context, const FlatCode& code);

}  // namespace quarbel
