/*
 * Loads and saves the settings through one table that ties each key to a field, its default and
 * its print format. Both directions build that table afresh around a local Settings object, so a
 * key is described in one place only.
 */
#include "settings.h"

#include <array>

#include "platform/settings_table.h"
#include "shader.h"

namespace quenby {
namespace {

using platform::settings::Bound;
using platform::settings::Reading;
using platform::settings::Setting;

constexpr const char* Section = "Quenby Plugin";

// In the order the keys are written.
std::array<Setting, 4> table(Settings& s) {
  return {Setting::real("zoom", s.zoom, 2.0f, "%g"),
          Setting::integer("arms", s.arms, 3, {}, "%i"),
          Setting::integer("mode", s.mode, SoftBlend, {SoftBlend, Replace, Bound::Default}, "%i"),
          Setting::integer("fps", s.fps, 0, {}, "%i")};
}

}  // namespace

Settings loadSettings(const char* file) {
  Settings settings;
  platform::settings::read(file, Section, table(settings), Reading::Text);
  return settings;
}

void saveSettings(const char* file, const Settings& settings) {
  // table needs a mutable Settings, which the const parameter cannot supply, so the entries are
  // built over this copy.
  Settings written = settings;
  platform::settings::write(file, Section, table(written));
}

}  // namespace quenby
