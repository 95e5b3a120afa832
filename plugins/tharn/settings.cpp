/*
 * Moves the ten settings between the struct and a section of the settings file. One table ties
 * each key to its field and default, and both directions go through it, so a key added there is
 * read and written alike.
 */
#include "settings.h"

#include <array>

#include "platform/settings_table.h"

namespace tharn {
namespace {

using platform::settings::Reading;
using platform::settings::Setting;

// Both reading and writing look here; under another name, values already saved would no longer be
// found.
constexpr const char* Section = "Tharn v1.1";

// In the order the keys are read and written. No limits: every use of a value copes with any
// 32-bit number.
std::array<Setting, 10> table(Settings& s) {
  // The entries refer to the fields of s, so s has to outlive the table's use.
  return {Setting::integer("raytrace_fov", s.raytraceFov, 20),
          Setting::integer("brightness_min", s.brightnessMin, 20),
          Setting::integer("brightness_max", s.brightnessMax, 84),
          Setting::integer("morph_speed", s.morphSpeed, 150),
          Setting::integer("bass_cutoff", s.bassCutoff, 2),
          Setting::integer("bass_falloff", s.bassFalloff, 40),
          Setting::integer("radius1", s.radius1, 60),
          Setting::integer("radius2", s.radius2, 80),
          Setting::integer("direction_change_time", s.directionChangeTime, 250),
          Setting::integer("starshape", s.starshape, 100)};
}

}  // namespace

Settings loadSettings(const char* file) {
  Settings settings;
  platform::settings::read(file, Section, table(settings), Reading::Text);
  return settings;
}

void saveSettings(const char* file, const Settings& settings) {
  // The table needs a Settings it may change, hence the copy of the const argument.
  Settings written = settings;
  platform::settings::write(file, Section, table(written));
}

}  // namespace tharn
