/*
 * Binds the keys of one section to the fields of a Settings object through a single table that
 * serves both directions. Loading builds the table over a default-constructed object and lets the
 * platform reader fill it in; saving builds it over a copy and passes it to the writer. Since both
 * go through table(), a key's name, place and limits are the same on load and on save.
 */
#include "settings.h"

#include <array>

#include "platform/settings_table.h"

namespace hallix {
namespace {

using platform::settings::Bound;
using platform::settings::Limits;
using platform::settings::Reading;
using platform::settings::Setting;

constexpr const char* Section = "Hallix";
// With Clamp, an out-of-range component moves to the nearer end: 300 becomes 255 and -5 becomes 0.
constexpr Limits ColourRange{0, 255, Bound::Clamp};

// The keys in the order they are read and written. Defaults are the struct's initial values.
std::array<Setting, 24> table(Settings& s) {
  // Fallbacks come from a fresh object, not from s, which on saving already holds the caller's
  // values.
  const Settings d;
  const auto colour = [](const char* key, int32_t& field, int32_t fallback) {
    return Setting::integer(key, field, fallback, ColourRange);
  };
  // Switches are kept as read: only exactly 1 turns a feature on.
  const auto onOff = [](const char* key, int32_t& field, int32_t fallback) {
    // No limits are passed, so a stored 2 or -7 survives a load and a save unchanged.
    return Setting::integer(key, field, fallback);
  };
  // The array size must grow with the list, as one entry more than 24 does not compile.
  return {
      colour("LeftLineColorR", s.leftLine.red, d.leftLine.red),
      colour("LeftLineColorG", s.leftLine.green, d.leftLine.green),
      colour("LeftLineColorB", s.leftLine.blue, d.leftLine.blue),
      colour("LeftFilledLineColorR", s.leftFill.red, d.leftFill.red),
      colour("LeftFilledLineColorG", s.leftFill.green, d.leftFill.green),
      colour("LeftFilledLineColorB", s.leftFill.blue, d.leftFill.blue),
      colour("RightLineColorR", s.rightLine.red, d.rightLine.red),
      colour("RightLineColorG", s.rightLine.green, d.rightLine.green),
      colour("RightLineColorB", s.rightLine.blue, d.rightLine.blue),
      colour("RightFilledLineColorR", s.rightFill.red, d.rightFill.red),
      colour("RightFilledLineColorG", s.rightFill.green, d.rightFill.green),
      colour("RightFilledLineColorB", s.rightFill.blue, d.rightFill.blue),
      onOff("LeftFilledLines", s.leftFilledLines, d.leftFilledLines),
      onOff("RightFilledLines", s.rightFilledLines, d.rightFilledLines),
      onOff("LeftCSEnabled", s.leftCircleScope, d.leftCircleScope),
      onOff("RightCSEnabled", s.rightCircleScope, d.rightCircleScope),
      onOff("CS_move_around", s.moveAround, d.moveAround),
      onOff("CS_use_cycled", s.useCycledColours, d.useCycledColours),
      colour("LeftCircleScopeR", s.leftCircle.red, d.leftCircle.red),
      colour("LeftCircleScopeG", s.leftCircle.green, d.leftCircle.green),
      colour("LeftCircleScopeB", s.leftCircle.blue, d.leftCircle.blue),
      colour("RightCircleScopeR", s.rightCircle.red, d.rightCircle.red),
      colour("RightCircleScopeG", s.rightCircle.green, d.rightCircle.green),
      colour("RightCircleScopeB", s.rightCircle.blue, d.rightCircle.blue),
  };
}

}  // namespace

Settings loadSettings(const char* file) {
  Settings settings;
  // The entries refer to fields of the local object, so the read lands in it before it is
  // returned.
  platform::settings::read(file, Section, table(settings), Reading::Text);
  return settings;
}

void saveSettings(const char* file, const Settings& settings) {
  // The table binds to non-const fields, so the const argument is copied first and the caller's
  // object stays untouched.
  Settings written = settings;
  platform::settings::write(file, Section, table(written));
}

}  // namespace hallix
