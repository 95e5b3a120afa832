/*
 * Reads and writes the plugin's settings section through one table, so both directions share key
 * names, the default and the limits. The rows refer to the variables handed to table(), which
 * therefore must outlive them.
 */
#include "settings.h"

#include <array>
#include <string>

namespace mirrowen {
namespace {

using platform::settings::Bound;
using platform::settings::KeyMarks;
using platform::settings::Reading;
using platform::settings::Setting;

constexpr const char* Section = "Mirrowen";
constexpr int Keys = 1;  // the keys proper lead the table; Version and Author follow

std::array<Setting, 3> table(Settings& s, std::string& version, std::string& author) {
  return {Setting::integer("DotDiv", s.dotDiv, 100, {1, 1000, Bound::Clamp}),
          Setting::text("Version", version, "1.10"),
          Setting::text("Author", author, "Kelvara")};
}

}  // namespace

Settings loadSettings(const char* file) {
  Settings settings;
  std::string version = "1.10", author = "Kelvara";
  const auto rows = table(settings, version, author);
  // Version and Author are left out of the read, so texts stored in the file cannot replace the
  // ones saved.
  settings.absent = platform::settings::read(file, Section, std::span(rows).first(Keys), Reading::Sentinel);
  return settings;
}

void saveSettings(const char* file, const Settings& settings) {
  // A copy, because the rows need variables they may change.
  Settings written = settings;
  std::string version = "1.10", author = "Kelvara";
  const auto rows = table(written, version, author);
  KeyMarks marks = settings.absent;
  // A mark's number is its row's index.
  for (size_t row = Keys; row < rows.size(); ++row) marks.set(row);
  platform::settings::write(file, Section, rows, marks);
}

}  // namespace mirrowen
