/*
 * Compiles script text straight into the nodes of a ScriptContext by recursive descent.
 * CompileScript picks the text, compileFrom runs a Compiler over its tokens, and the mutually
 * recursive readCall, readExpression, readFunctionCall and readArrayElement create nodes while
 * resolving variables, arrays and functions to pointers. The first error is thrown as CompileError
 * and ends the compile; compileFrom reports it and returns null, so no half-built context gets
 * out.
 */
#include "script/compiler.h"

#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "function_table.h"
#include "platform/text_file.h"
#include "runtime_state.h"
#include "scanner.h"
#include "script/error_sink.h"

namespace quarbel {
namespace {

struct CompileError {
  std::string message;
};

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isIdentifier(std::string_view text) {
  if (text.empty() || !(isLetter(text[0]) || text[0] == '_')) return false;
  for (char c : text) {
    if (!(isLetter(c) || isDigit(c) || c == '_')) return false;
  }
  return true;
}

bool startsNumber(char c) { return isDigit(c) || c == '.' || c == '-'; }

// The value of the longest prefix that reads as a decimal number: optional sign, digits,
// optional fraction, optional exponent. No prefix (for example "-" alone) gives 0.
double numberValue(const std::string& token) {
  // end marks the accepted prefix: "2.5e3x" keeps "2.5e3", while "2e+" keeps "2" because end moves
  // past the e only once a digit follows. Cutting there also stops strtod_l from reading forms
  // that it knows and this syntax does not: "0x10" gives 0, not 16.
  size_t end = 0;
  if (end < token.size() && (token[end] == '-' || token[end] == '+')) ++end;
  size_t digits = 0;
  while (end < token.size() && isDigit(token[end])) ++end, ++digits;
  if (end < token.size() && token[end] == '.') {
    ++end;
    while (end < token.size() && isDigit(token[end])) ++end, ++digits;
  }
  if (digits == 0) return 0.0;
  if (end < token.size() && (token[end] == 'e' || token[end] == 'E')) {
    size_t exponent = end + 1;
    if (exponent < token.size() && (token[exponent] == '-' || token[exponent] == '+')) ++exponent;
    if (exponent < token.size() && isDigit(token[exponent])) {
      end = exponent;
      while (end < token.size() && isDigit(token[end])) ++end;
    }
  }
  // strtod reads decimal prefixes exactly (and overflow as infinity) but follows the decimal
  // point of the process's locale, which the host may have changed.
  static const locale_t plainLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  const std::string prefix = token.substr(0, end);
  return strtod_l(prefix.c_str(), nullptr, plainLocale);
}

class Compiler {
 public:
  Compiler(ScriptScanner& scanner, ScriptContext& context) : scanner(scanner), context(context) {}

  void compileScript() {
    std::string token;
    while (scanner.nextToken(token)) {
      if (token != "(") fail("Expected '(' but got '" + token + "'");
      requireToken(token);
      if (UpperCase(token) != "DECLARE") fail("Expected 'DECLARE' but got '" + token + "'");
      std::string name;
      requireToken(name);
      if (!isIdentifier(name)) fail("Invalid function name");
      ScriptNode* body = readCall(DeclareFunction(), 1);
      // Only the finished tree can be flattened. When flat comes out empty, Evaluate walks the
      // tree instead.
      body->flat = FlattenCode(*body);
      context.declarations.push_back({name, body});
    }
  }

 private:
  // Never returning is what lets callers use a value straight after its check, as readFunctionCall
  // does when it dereferences entry.
  [[noreturn]] static void fail(std::string message) { throw CompileError{std::move(message)}; }

  void requireToken(std::string& token) {
    if (!scanner.nextToken(token)) fail("Unexpected end of file");
  }

  ScriptNode* newNode(NodeKind kind) {
    // The context owns the node, and raw pointers to it go into arguments, index and declarations,
    // so the container must not move existing elements when it grows.
    ScriptNode& node = context.nodes.emplace_back();
    node.kind = kind;
    return &node;
  }

  // Reads the arguments of a call of entry up to its ")" and checks their count.
  ScriptNode* readCall(const FunctionEntry& entry, int depth) {
    ScriptNode* call = newNode(NodeKind::Call);
    call->function = &entry;
    std::string token;
    for (;;) {
      requireToken(token);
      if (token == ")") break;
      // Null adds nothing, so a skipped word is not counted: (+ 1 and 2) has two arguments.
      if (ScriptNode* argument = readExpression(token, depth)) call->arguments.push_back(argument);
    }
    checkArgumentCount(entry, static_cast<int>(call->arguments.size()));
    return call;
  }

  static void checkArgumentCount(const FunctionEntry& entry, int count) {
    const int least = entry.leastArguments, greatest = entry.greatestArguments;
    const bool unbounded = greatest == FunctionEntry::Unbounded;
    // Reads "2" for exactly two, "2-3" for two to three and "2+" without an upper limit.
    std::string range = std::to_string(least);
    if (unbounded) {
      range += '+';
    } else if (greatest != least) {
      range.append(1, '-').append(std::to_string(greatest));
    }
    const std::string name = entry.name;
    if (count < least) fail("Not enough arguments to function '" + name + "' (should be " + range + ")");
    if (!unbounded && count > greatest) {
      fail("Too many arguments to function '" + name + "' (should be " + range + ")");
    }
  }

  // One expression starting with token; null for ")" and for skipped words.
  ScriptNode* readExpression(const std::string& token, int depth) {
    const char first = token[0];
    if (first == '$') {
      ScriptNode* node = newNode(NodeKind::VariableRef);
      node->cell = FindVariable(context, variableName(token));
      return node;
    }
    if (first == '(' || first == '[') {
      // Tested before recursing, so the limit bounds the compiler's own stack as well. A
      // declaration's body is depth 1 and array indexes count like calls; at depth 256 a further
      // opening bracket is refused.
      if (depth + 1 > MaxNestingDepth) {
        fail("Expression nested too deeply (more than " + std::to_string(MaxNestingDepth) +
             " levels)");
      }
      return first == '(' ? readFunctionCall(depth + 1) : readArrayElement(depth + 1);
    }
    if (startsNumber(first)) {
      ScriptNode* node = newNode(NodeKind::Constant);
      node->constant = numberValue(token);
      return node;
    }
    return nullptr;
  }

  static std::string_view variableName(std::string_view token) {
    // The result points into token, so it must be used before the next requireToken overwrites
    // that string.
    const std::string_view name = token.substr(1);
    if (!isIdentifier(name)) fail("Invalid variable '" + std::string(name) + "'");
    return name;
  }

  ScriptNode* readFunctionCall(int depth) {
    std::string name;
    requireToken(name);
    const FunctionEntry* entry = FindFunction(name);
    if (!entry) fail("Invalid function '" + name + "'");
    return readCall(*entry, depth);
  }

  ScriptNode* readArrayElement(int depth) {
    std::string token;
    requireToken(token);
    if (token[0] != '$') fail("Variable required");
    ScriptArray* array = FindArray(context, variableName(token));
    requireToken(token);
    // Unlike in readCall, a skipped word is an error here, since an element needs exactly one
    // index; [$a ] fails the same way because "]" also yields null.
    ScriptNode* index = token == ")" ? nullptr : readExpression(token, depth);
    if (!index) fail("Invalid Array specification");
    requireToken(token);
    if (token != "]") fail("Expected ']'");
    ScriptNode* node = newNode(NodeKind::ArrayElement);
    node->array = array;
    node->index = index;
    return node;
  }

  ScriptScanner& scanner;
  ScriptContext& context;
};

std::unique_ptr<ScriptContext> compileFrom(LineSource& source, const std::string& name) {
  // Declared outside the try block so that the handlers can still ask for the line reached, which
  // may lie beyond the mistake: a wrong argument count shows up only at the closing bracket.
  ScriptScanner scanner(source);
  try {
    auto context = std::make_unique<ScriptContext>();
    context->name = name;
    Compiler(scanner, *context).compileScript();
    return context;
  } catch (const CompileError& error) {
    ReportCompileError(name, scanner.lineNumber(), error.message);
  } catch (const std::bad_alloc&) {
    ReportCompileError(name, scanner.lineNumber(), "Out of memory");
  }
  return nullptr;
}

}  // namespace

// Compiling does not clear the text, so it serves every null compile until the next staging.
void StageBuiltInScript(std::string_view text) { scriptRuntime.stagedBuiltInText = text; }

std::unique_ptr<ScriptContext> CompileScript(const char* fileName) {
  if (!fileName) {
    LineSource source(std::string_view(scriptRuntime.stagedBuiltInText));
    return compileFrom(source, "Internal");
  }
  // Only a regular file of at most MaxTextFileBytes: a FIFO or device named by another program
  // must neither block the saver nor feed it endlessly.
  const platform::TextFileRead file = platform::readTextFile(fileName);
  if (file.state != platform::TextFileRead::State::Read) return nullptr;
  // source only views file.bytes, so file has to live until compileFrom returns.
  LineSource source{std::string_view(file.bytes)};
  return compileFrom(source, fileName);
}

}  // namespace quarbel
