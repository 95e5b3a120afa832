#pragma once
// Reading and writing Orbelle's keys: the number rules of its files and the limits on what is read.
#include <cstdint>
#include <string>
#include <string_view>

#include "maps.h"
#include "platform/profile.h"

namespace orbelle {

// The "Orbelle 0.5" section, read by the rule of every settings file (platform/profile.h): only
// a regular file of at most 1 MiB, the size up to which the shared writer also writes; empty for
// anything else (missing, too large, a folder, a pipe or a device, which could block a read).
platform::profile::SectionValues readOrbelleSection(const std::string& file);

// Colour text: an optional "0x", then hexadecimal digits up to the first other character;
// values past 32 bits stop at 0xFFFFFFFF.
uint32_t parseColour(std::string_view text);
// Up to eight integers separated by white space into the fields of an effect in file order;
// reading stops at the first item that is not a number (decimal, optional sign, stopping at the
// 32-bit limits). Fields not read keep their values.
void parseEffect(std::string_view text, Effect& effect);
// A real number with four significant digits, independent of the locale ("0.5", "-0.3").
std::string formatDecimal(float value);

}  // namespace orbelle
