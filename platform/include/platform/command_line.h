#pragma once
// Small helpers the programs share for their command-line options.
#include <string>

namespace platform {

// "1920x1080" -> width, height; false unless both are 1..16384.
bool parseSize(const std::string& text, int& width, int& height);
// A whole number of the text, or false.
bool parseNumber(const std::string& text, double& value);

// Prints "<program>: <message>" on stderr and exits with status 2.
[[noreturn]] void failUsage(const std::string& program, const std::string& message);

}  // namespace platform
