/*
 * Keeps the Hallix settings as integer texts in one section of a profile file. A single table ties
 * each key name to the member it stands for, and loading and saving both walk that table, so they
 * can't disagree about names or fields. Loading starts from the defaults, parses each text
 * leniently and limits colours to a byte, while saving writes the values as they are.
 */
#include "hallix_settings.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/profile.h"

namespace hallix {
namespace {

constexpr const char* Section = "Hallix";
// Values are read into a text of at most this many characters before their integer is taken.
constexpr size_t TextLimit = 255;

// An entry has either value set, or colour and component together, with the rest null. field and
// loadSettings tell the two kinds apart by those nulls.
struct Key {
  const char* name;
  int32_t Settings::*value;    // a switch
  Rgb Settings::*colour;       // or a colour component
  int32_t Rgb::*component;
};

constexpr Key switchKey(const char* name, int32_t Settings::*value) {
  return {name, value, nullptr, nullptr};
}
constexpr Key colourKey(const char* name, Rgb Settings::*colour, int32_t Rgb::*component) {
  return {name, nullptr, colour, component};
}

// A new setting needs just one entry here to be both loaded and saved. Renaming a key cuts it off
// from values already stored under the old name.
constexpr Key Keys[] = {
    colourKey("LeftLineColorR", &Settings::leftLine, &Rgb::red),
    colourKey("LeftLineColorG", &Settings::leftLine, &Rgb::green),
    colourKey("LeftLineColorB", &Settings::leftLine, &Rgb::blue),
    colourKey("LeftFilledLineColorR", &Settings::leftFill, &Rgb::red),
    colourKey("LeftFilledLineColorG", &Settings::leftFill, &Rgb::green),
    colourKey("LeftFilledLineColorB", &Settings::leftFill, &Rgb::blue),
    colourKey("RightLineColorR", &Settings::rightLine, &Rgb::red),
    colourKey("RightLineColorG", &Settings::rightLine, &Rgb::green),
    colourKey("RightLineColorB", &Settings::rightLine, &Rgb::blue),
    colourKey("RightFilledLineColorR", &Settings::rightFill, &Rgb::red),
    colourKey("RightFilledLineColorG", &Settings::rightFill, &Rgb::green),
    colourKey("RightFilledLineColorB", &Settings::rightFill, &Rgb::blue),
    switchKey("LeftFilledLines", &Settings::leftFilledLines),
    switchKey("RightFilledLines", &Settings::rightFilledLines),
    switchKey("LeftCSEnabled", &Settings::leftCircleScope),
    switchKey("RightCSEnabled", &Settings::rightCircleScope),
    switchKey("CS_move_around", &Settings::moveAround),
    switchKey("CS_use_cycled", &Settings::useCycledColours),
    colourKey("LeftCircleScopeR", &Settings::leftCircle, &Rgb::red),
    colourKey("LeftCircleScopeG", &Settings::leftCircle, &Rgb::green),
    colourKey("LeftCircleScopeB", &Settings::leftCircle, &Rgb::blue),
    colourKey("RightCircleScopeR", &Settings::rightCircle, &Rgb::red),
    colourKey("RightCircleScopeG", &Settings::rightCircle, &Rgb::green),
    colourKey("RightCircleScopeB", &Settings::rightCircle, &Rgb::blue),
};

// The member pointers apply from left to right: first the Rgb within the settings, then the
// component within that Rgb.
int32_t& field(Settings& settings, const Key& key) {
  return key.value ? settings.*key.value : settings.*key.colour.*key.component;
}
int32_t field(const Settings& settings, const Key& key) {
  return key.value ? settings.*key.value : settings.*key.colour.*key.component;
}

// Leading decimal integer of a text; none gives 0, values beyond 32 bits stop at the limits.
int32_t leadingInteger(const std::string& text) {
  // A text such as "12abc" gives 12, and "abc" gives 0 rather than the default. strtoll itself
  // stops at the 64-bit limits, so long digit strings can't wrap before the clamp.
  const long long value = std::strtoll(text.substr(0, TextLimit).c_str(), nullptr, 10);
  return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

Settings loadSettings(const char* file) {
  const Settings defaults;
  Settings settings;
  for (const Key& key : Keys) {
    // The default goes in as text, so a missing key takes the same parsing path as a stored one.
    const std::string fallback = std::to_string(field(defaults, key));
    int32_t value = leadingInteger(platform::profile::readString(file, Section, key.name, fallback));
    // Canvas::set shifts components into place without masking, so 300 must become 255 and -5 must
    // become 0 here. Switches keep any integer, since drawFrame treats 1 and other non-zero values
    // of moveAround differently.
    if (key.colour) value = std::clamp(value, 0, 255);
    field(settings, key) = value;
  }
  return settings;
}

// Each key is written by its own call, in table order and without range checks.
void saveSettings(const char* file, const Settings& settings) {
  for (const Key& key : Keys) {
    platform::profile::writeString(file, Section, key.name,
                                   std::to_string(field(settings, key)));
  }
}

}  // namespace hallix
