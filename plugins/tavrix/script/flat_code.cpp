#include "flat_code.h"

#include <cmath>

#include "builtins.h"
#include "evaluation.h"

namespace quarbel {
namespace {

namespace b = builtins;

// What each laid-out routine becomes; the routines themselves are the reference for each case.
struct Simple {
  FunctionRoutine routine;
  FlatOp op;
};
constexpr Simple Folds[] = {{b::add, FlatOp::Add}, {b::multiply, FlatOp::Multiply}};
constexpr Simple Binaries[] = {
    {b::subtract, FlatOp::Subtract}, {b::equal, FlatOp::Equal},
    {b::notEqual, FlatOp::NotEqual}, {b::less, FlatOp::Less},
    {b::lessOrEqual, FlatOp::LessOrEqual}, {b::greater, FlatOp::Greater},
    {b::greaterOrEqual, FlatOp::GreaterOrEqual}};
#define QUARBEL_MATH_ENTRY(routine, instruction, expression) {b::routine, FlatOp::instruction},
constexpr Simple Unaries[] = {
    {b::logicalNot, FlatOp::LogicalNot}, QUARBEL_MATH_FUNCTIONS(QUARBEL_MATH_ENTRY)};
#undef QUARBEL_MATH_ENTRY
constexpr Simple Stores[] = {
    {b::assign, FlatOp::Store}, {b::addTo, FlatOp::AddTo},
    {b::subtractFrom, FlatOp::SubtractFrom}, {b::multiplyBy, FlatOp::MultiplyBy},
    {b::divideBy, FlatOp::DivideBy}};

template <size_t N>
const Simple* find(const Simple (&table)[N], FunctionRoutine routine) {
  for (const Simple& entry : table) {
    if (entry.routine == routine) return &entry;
  }
  return nullptr;
}

class Flattener {
 public:
  explicit Flattener(FlatCode& code) : code_(code) {}

  // False when the stack would grow past FlatStackSize.
  bool flatten(const ScriptNode& body) {
    node(body);
    return deepest_ <= FlatStackSize;
  }

 private:
  // Appends an instruction that changes the stack depth by `change`. The calls entered since the
  // last instruction are counted on it: the tree walk counts a call before its arguments.
  size_t emit(FlatOp op, int change) {
    FlatInstruction instruction;
    instruction.op = op;
    instruction.steps = pendingSteps_;
    pendingSteps_ = 0;
    code_.push_back(instruction);
    depth_ += change;
    if (depth_ > deepest_) deepest_ = depth_;
    return code_.size() - 1;
  }
  uint32_t here() const { return static_cast<uint32_t>(code_.size()); }
  // here() as a jump's destination: no instruction before it may be merged into one after it.
  uint32_t destination() {
    mergeFloor_ = code_.size();
    return here();
  }

  // A two-value instruction. A Load or Constant just before it (and not a jump's destination)
  // becomes its right-hand operand: nothing runs between the two, so the steps simply add up.
  void twoValue(FlatOp op) {
    if (code_.size() > mergeFloor_) {
      FlatInstruction& last = code_.back();
      if (last.op == FlatOp::Load || last.op == FlatOp::Constant) {
        last.operand = last.op == FlatOp::Load ? FlatOperand::Cell : FlatOperand::Constant;
        last.op = op;
        last.steps += pendingSteps_;
        pendingSteps_ = 0;
        --depth_;
        return;
      }
    }
    emit(op, -1);
  }

  void constant(double value) { code_[emit(FlatOp::Constant, 1)].constant = value; }

  void tree(const ScriptNode& n) { code_[emit(FlatOp::Tree, 1)].node = &n; }

  // Argument i of call; one beyond the written ones is 0, as Argument() gives.
  void argument(const ScriptNode& call, size_t i) {
    if (i < call.arguments.size()) {
      node(*call.arguments[i]);
    } else {
      constant(0.0);
    }
  }

  void node(const ScriptNode& n) {
    switch (n.kind) {
      case NodeKind::Constant:
        constant(n.constant);
        return;
      case NodeKind::VariableRef:
        code_[emit(FlatOp::Load, 1)].cell = n.cell;
        return;
      case NodeKind::Call:
        call(n);
        return;
      case NodeKind::ArrayElement:
        tree(n);
        return;
    }
    constant(0.0);
  }

  void call(const ScriptNode& n) {
    const FunctionRoutine routine = n.function->evaluate;
    const size_t count = n.arguments.size();
    const bool storesInVariable = count > 0 && n.arguments[0]->kind == NodeKind::VariableRef;
    const Simple* store = storesInVariable ? find(Stores, routine) : nullptr;
    const Simple* fold = find(Folds, routine);
    const Simple* binary = find(Binaries, routine);
    const Simple* unary = find(Unaries, routine);
    const bool laidOut = store || fold || binary || unary || routine == b::block ||
                         routine == b::divide || routine == b::power || routine == b::ifThenElse;
    if (!laidOut) {
      tree(n);  // the tree walk counts this call itself
      return;
    }
    ++pendingSteps_;
    if (routine == b::block) {
      if (count == 0) constant(0.0);
      for (size_t i = 0; i < count; ++i) {
        node(*n.arguments[i]);
        if (i + 1 < count) emit(FlatOp::Pop, -1);
      }
    } else if (fold) {
      argument(n, 0);
      for (size_t i = 1; i < count; ++i) {
        node(*n.arguments[i]);
        twoValue(fold->op);
      }
    } else if (binary) {
      argument(n, 0);
      argument(n, 1);
      twoValue(binary->op);
    } else if (unary) {
      argument(n, 0);
      emit(unary->op, 0);
    } else if (store) {
      argument(n, 1);  // the value first; a variable target needs no evaluation
      code_[emit(store->op, 0)].cell = n.arguments[0]->cell;
    } else if (routine == b::power) {
      argument(n, 1);  // the exponent is evaluated before the base
      argument(n, 0);
      emit(FlatOp::PowerOfBelow, -1);
    } else if (routine == b::divide) {
      argument(n, 1);  // the divisor first; the dividend is not evaluated when it is 0
      const size_t check = emit(FlatOp::DivisorCheck, 0);
      argument(n, 0);
      emit(FlatOp::DivideBelowBy, -1);
      code_[check].target = destination();
    } else {  // if
      argument(n, 0);
      const size_t test = emit(FlatOp::JumpIfZero, -1);
      argument(n, 1);
      const size_t skip = emit(FlatOp::Jump, -1);  // the other branch starts one value lower
      code_[test].target = destination();
      argument(n, 2);
      code_[skip].target = destination();
    }
  }

  FlatCode& code_;
  uint32_t pendingSteps_ = 0;
  size_t mergeFloor_ = 0;  // instructions below this index stay as they are
  int depth_ = 0, deepest_ = 0;
};

double truth(bool value) { return value ? 1.0 : 0.0; }

double rightOperand(const FlatInstruction& in, const double* stack, int& size) {
  switch (in.operand) {
    case FlatOperand::Cell:
      return *in.cell;
    case FlatOperand::Constant:
      return in.constant;
    case FlatOperand::Stack:
      break;
  }
  return stack[--size];
}

}  // namespace

FlatCode FlattenCode(const ScriptNode& body) {
  FlatCode code;
  if (!Flattener(code).flatten(body)) code.clear();
  return code;
}

double RunFlatCode(ScriptContext& context, const FlatCode& code) {
  double stack[FlatStackSize];
  int size = 0;  // values on the stack
  uint64_t steps = scriptRuntime.evaluationSteps;
  // The value on top of the stack, for instructions that have an operand there.
  const auto top = [&]() -> double& { return stack[size - 1]; };
  const FlatInstruction* const first = code.data();
  const FlatInstruction* const end = first + code.size();
  for (const FlatInstruction* next = first; next != end;) {
    const FlatInstruction& in = *next++;
    steps += in.steps;
    switch (in.op) {
      case FlatOp::Constant:
        stack[size++] = in.constant;
        break;
      case FlatOp::Load:
        stack[size++] = *in.cell;
        break;
      case FlatOp::Tree: {
        scriptRuntime.evaluationSteps = steps;
        const double value = EvaluateNode(context, *in.node);
        steps = scriptRuntime.evaluationSteps;
        stack[size++] = value;
        break;
      }
      case FlatOp::Pop:
        --size;
        break;
#define QUARBEL_BINARY(name, expression)        \
  case FlatOp::name: {                          \
    const double b = rightOperand(in, stack, size); \
    const double a = top();                         \
    top() = expression;                             \
    break;                                          \
  }
      QUARBEL_BINARY(Add, a + b)
      QUARBEL_BINARY(Subtract, a - b)
      QUARBEL_BINARY(Multiply, a * b)
      QUARBEL_BINARY(Equal, truth(a == b))
      QUARBEL_BINARY(NotEqual, truth(a != b))
      QUARBEL_BINARY(Less, truth(a < b))
      QUARBEL_BINARY(LessOrEqual, truth(a <= b))
      QUARBEL_BINARY(Greater, truth(a > b))
      QUARBEL_BINARY(GreaterOrEqual, truth(a >= b))
#undef QUARBEL_BINARY
      case FlatOp::PowerOfBelow: {
        const double base = stack[--size];
        top() = std::pow(base, top());
        break;
      }
      case FlatOp::DivideBelowBy: {
        const double dividend = stack[--size];
        top() = dividend / top();
        break;
      }
#define QUARBEL_UNARY(name, expression) \
  case FlatOp::name: {                  \
    const double x = top();               \
    top() = expression;                   \
    break;                              \
  }
      QUARBEL_UNARY(LogicalNot, truth(x == 0.0))
#define QUARBEL_MATH_CASE(routine, instruction, expression) QUARBEL_UNARY(instruction, expression)
      QUARBEL_MATH_FUNCTIONS(QUARBEL_MATH_CASE)
#undef QUARBEL_MATH_CASE
#undef QUARBEL_UNARY
      case FlatOp::DivisorCheck:
        if (top() == 0.0) {
          RaiseRuntimeError(context, "Divide by Zero (/)");
          top() = 0.0;
          next = first + in.target;
        }
        break;
      case FlatOp::Store:
        *in.cell = top();
        break;
      case FlatOp::AddTo:
        top() = *in.cell = *in.cell + top();
        break;
      case FlatOp::SubtractFrom:
        top() = *in.cell = *in.cell - top();
        break;
      case FlatOp::MultiplyBy:
        top() = *in.cell = *in.cell * top();
        break;
      case FlatOp::DivideBy:
        if (top() == 0.0) {
          RaiseRuntimeError(context, "Divide by Zero (/=)");
          top() = 0.0;
        } else {
          top() = *in.cell = *in.cell / top();
        }
        break;
      case FlatOp::JumpIfZero:
        if (top() == 0.0) next = first + in.target;
        --size;
        break;
      case FlatOp::Jump:
        next = first + in.target;
        break;
      default:
        __builtin_unreachable();  // every instruction is one of the above: no range test
    }
  }
  scriptRuntime.evaluationSteps = steps;
  return stack[0];
}

}  // namespace quarbel
