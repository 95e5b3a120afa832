/*
 * Maps the function names of the language to their argument limits and routines. The rows live in
 * one constant array; the first lookup builds a hash index over it and later lookups reuse that
 * index. Callers receive pointers or references to the rows themselves, which stay valid for the
 * whole program, so a compiled call can keep one and reach its routine without another search.
 */
#include "function_table.h"

#include <unordered_map>

#include "builtins.h"

namespace quarbel {
namespace {

namespace b = builtins;
constexpr int Many = FunctionEntry::Unbounded;

// In the order of the language's function table. "MOD" has no entry of its own.
constexpr FunctionEntry Table[] = {
    {0, "DECLARE", 0, Many, b::block},
    {1, "BLOCK", 0, Many, b::block},
    {2, "+", 2, Many, b::add},
    {3, "-", 2, 2, b::subtract},
    {4, "*", 2, Many, b::multiply},
    {5, "/", 2, 2, b::divide},
    {6, "%", 2, 2, b::remainder},
    {7, "&&", 2, Many, b::logicalAnd},
    {8, "||", 2, Many, b::logicalOr},
    {9, "!", 1, 1, b::logicalNot},
    {10, "==", 2, 2, b::equal},
    {11, "!=", 2, 2, b::notEqual},
    {12, "<", 2, 2, b::less},
    {13, "<=", 2, 2, b::lessOrEqual},
    {14, ">", 2, 2, b::greater},
    {15, ">=", 2, 2, b::greaterOrEqual},
    {16, "SIN", 1, 1, b::sine},
    {17, "COS", 1, 1, b::cosine},
    {18, "TAN", 1, 1, b::tangent},
    {19, "ECHO", 1, 1, b::echo},
    {20, "IF", 2, 3, b::ifThenElse},
    {21, "RND", 0, 2, b::random},
    {22, "WRAP", 1, 3, b::wrap},
    {23, "ABS", 1, 1, b::absolute},
    {24, "TRUNC", 1, 1, b::floorOf},
    {25, "SQRT", 1, 1, b::squareRoot},
    {26, "ATAN", 1, 1, b::arcTangent},
    {27, "ASIN", 1, 1, b::arcSine},
    {28, "ACOS", 1, 1, b::arcCosine},
    {29, "SIGN", 1, 1, b::sign},
    {30, "LOG", 1, 1, b::logarithm},
    {31, "EXP", 1, 1, b::exponential},
    {32, "POW", 2, 2, b::power},
    {33, "CLAMP", 1, 3, b::clamp},
    {34, "POS", 1, 1, b::positive},
    {35, "SET", 2, 2, b::assign},
    {36, "=", 2, 2, b::assign},
    {37, "+=", 2, 2, b::addTo},
    {38, "-=", 2, 2, b::subtractFrom},
    {39, "/=", 2, 2, b::divideBy},
    {40, "*=", 2, 2, b::multiplyBy},
    {41, "%=", 2, 2, b::remainderBy},
    {42, "LOOP", 4, 4, b::loop},
    {43, "WHILE", 2, 2, b::whileLoop},
    {44, "POLAR", 4, 4, b::polar},
    {45, "CART", 4, 4, b::cartesian},
    {46, "LSPECT", 1, 1, b::leftSpectrum},
    {47, "RSPECT", 1, 1, b::rightSpectrum},
    {48, "LWAVE", 1, 1, b::leftWaveform},
    {49, "RWAVE", 1, 1, b::rightWaveform},
    {50, "&", 2, Many, b::bitwiseAnd},
    {51, "|", 2, Many, b::bitwiseOr},
    {52, "<<", 2, 2, b::shiftLeft},
    {53, ">>", 2, 2, b::shiftRight},
    {54, "NEG", 1, 1, b::negate},
    {55, "CASE", 1, Many, b::selectCase},
    {56, "3DSETUP", 3, 3, b::rotationSetUp},
    {57, "3DROTATE", 6, 6, b::rotate},
};

// The map copies the names as keys but points into Table. Names must be written there in upper
// case, because FindFunction looks them up in that form.
const std::unordered_map<std::string, const FunctionEntry*>& entriesByName() {
  static const auto byName = [] {
    std::unordered_map<std::string, const FunctionEntry*> names;
    for (const FunctionEntry& entry : Table) names.emplace(entry.name, &entry);
    // The alias finds its row by position, so a row inserted above "%" would redirect it. Messages
    // about a mod call name '%', the spelling stored in that row.
    names.emplace("MOD", &Table[6]);
    return names;
  }();
  return byName;
}

}  // namespace

const FunctionEntry* FindFunction(std::string_view name) {
  const auto& byName = entriesByName();
  // "sEt" is looked up as "SET" and finds row 35, while "+=" has no letters and passes unchanged.
  const auto found = byName.find(UpperCase(name));
  return found == byName.end() ? nullptr : found->second;
}

// Relies on DECLARE staying the first row.
const FunctionEntry& DeclareFunction() { return Table[0]; }

}  // namespace quarbel
