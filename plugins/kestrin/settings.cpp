/*
 * Binds each key of the section to one field of a Settings and runs the settings file through that
 * table twice, first to fill the fields and then to write them out. Both passes share the same
 * rows, so a key's range, default and note are stated once. The rows work on the caller's own
 * Settings, which has to stay in place while they are in use.
 */
#include "settings.h"

#include <array>

#include "platform/settings_table.h"

namespace kestrin {
namespace {

using platform::settings::Bound;
using platform::settings::Limits;
using platform::settings::Reading;
using platform::settings::Setting;

constexpr const char* Section = "Kestrin";

// A value outside the range a key's note gives has no meaning (and thousands of lines a frame
// would stall the saver): it is limited to the range, and written back so.
std::array<Setting, 11> table(Settings& s) {
  const auto onOff = [](const char* key, int32_t& field, int32_t fallback) {
    return Setting::integer(key, field, fallback, {0, 1, Bound::Clamp}, "%i (0/1)");
  };
  // A splat key falls back to Single. dots_fuzzy has a row of its own because its range ends at
  // Diamond: a 2 there becomes 1.
  const auto splat = [](const char* key, int32_t& field) {
    return Setting::integer(key, field, Single, {Single, Super, Bound::Clamp}, "%i (0-2) = {off, regular, super}");
  };
  return {
      onOff("dots_visible", s.dotsVisible, 1),
      Setting::integer("dots_fuzzy", s.dotsFuzzy, Single, {Single, Diamond, Bound::Clamp},
                       "%i (0/1) = {off, regular}"),
      onOff("sphere_visible", s.sphereVisible, 1),
      Setting::integer("sphere_numlines", s.sphereNumlines, 0, {0, SpherePoints, Bound::Clamp}, "%i (0-%i)"),
      onOff("sphere_pulse", s.spherePulse, 0),
      Setting::integer("sphere_opaque", s.sphereOpaque, Opaque, {Clear, Opaque, Bound::Clamp},
                       "%i (0-2) = {clear, translucent, opaque}"),
      splat("sphere_fuzzy", s.sphereFuzzy),
      onOff("rings_red_visible", s.ringsRedVisible, 1),
      splat("rings_red_fuzzy", s.ringsRedFuzzy),
      onOff("rings_green_visible", s.ringsGreenVisible, 1),
      splat("rings_green_fuzzy", s.ringsGreenFuzzy),
  };
}

}  // namespace

Settings readAndWriteBack(const std::string& file) {
  Settings settings;
  const auto rows = table(settings);
  // Reading has to come first: the fields are still 0 here, and writing them now would replace the
  // user's values.
  platform::settings::read(file, Section, rows, Reading::ProfileInteger);
  platform::settings::write(file, Section, rows);
  return settings;
}

}  // namespace kestrin
