#pragma once
// The one-number functions of the C math library that scripts call, each once: the tree walk's
// routines and the flat code's instructions are both made from this list, so the two cannot
// come apart. X(routine, instruction, value of x).
#define QUARBEL_MATH_FUNCTIONS(X)              \
  X(sine, Sine, std::sin(x))                   \
  X(cosine, Cosine, std::cos(x))               \
  X(tangent, Tangent, std::tan(x))             \
  X(absolute, Absolute, std::fabs(x))          \
  X(floorOf, Floor, std::floor(x))             \
  X(squareRoot, SquareRoot, std::sqrt(x))      \
  X(arcTangent, ArcTangent, std::atan(x))      \
  X(arcSine, ArcSine, std::asin(x))            \
  X(arcCosine, ArcCosine, std::acos(x))        \
  X(sign, Sign, x >= 0.0 ? 1.0 : -1.0)         \
  X(logarithm, Logarithm, std::log(x))         \
  X(exponential, Exponential, std::exp(x))     \
  X(positive, Positive, x >= 0.0 ? x : 0.0)    \
  X(negate, Negate, -x)
