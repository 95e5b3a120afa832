/*
 * Turns option text into checked numbers and sizes, and ends the program on bad usage.
 */
#include "platform/command_line.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace platform {

bool parseNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // Text left after the number fails, as in "12abc", and so do "inf" and "1e999"; value has been
  // overwritten even then.
  return end && *end == '\0' && std::isfinite(value);
}

bool parseSize(const std::string& text, int& width, int& height) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  double w, h;
  if (!parseNumber(text.substr(0, x), w) || !parseNumber(text.substr(x + 1), h)) return false;
  // Whole numbers in any notation pass: "1e3x10" gives 1000 by 10, "1.5x2" is refused.
  if (w != std::floor(w) || h != std::floor(h) || w < 1 || h < 1 || w > 16384 || h > 16384)
    return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

void failUsage(const std::string& program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
  std::exit(2);
}

}  // namespace platform
