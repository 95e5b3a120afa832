/*
 * Binds the settings struct to a table of five rows that loading and saving share. Loading reads
 * the three switches and keeps which of them were absent; saving turns those marks into row
 * numbers, so what it writes depends on the load before it.
 */
#include "settings.h"

#include <array>

namespace dunmarra {
namespace {

using platform::settings::Bound;
using platform::settings::KeyMarks;
using platform::settings::Reading;
using platform::settings::Setting;

constexpr const char* Section = "Dunmarra - Orvick's Version";
constexpr int WrittenAlways = 2;  // Version and Author lead the table

// Rows in the order they are written; the keys proper follow the two fixed texts.
std::array<Setting, 5> table(Settings& s, std::string& version, std::string& author) {
  constexpr platform::settings::Limits Switch{0, 1, Bound::Clamp};
  return {Setting::text("Version", version, "2.00"),
          Setting::text("Author", author, "Kelvara"),
          Setting::integer("ToneDown", s.toneDown, 1, Switch),
          Setting::integer("Flyer", s.flyer, 1, Switch),
          Setting::integer("WaterMarra", s.waterMarra, 0, Switch)};
}

}  // namespace

Settings loadSettings(const char* file) {
  Settings settings;
  std::string version = "2.00", author = "Kelvara";
  const auto rows = table(settings, version, author);
  // The two texts are skipped here, so mark 0 stands for ToneDown.
  settings.absent = platform::settings::read(file, Section, std::span(rows).subspan(WrittenAlways),
                                             Reading::Sentinel);
  return settings;
}

void saveSettings(const char* file, const Settings& settings) {
  // The rows bind to non-const fields, so the table needs a copy of the const argument.
  Settings written = settings;
  std::string version = "2.00", author = "Kelvara";
  const auto rows = table(written, version, author);
  // Marks count from ToneDown but rows from Version: mark 0 moves to row 2.
  KeyMarks marks = settings.absent << WrittenAlways;
  for (int row = 0; row < WrittenAlways; ++row) marks.set(row);
  platform::settings::write(file, Section, rows, marks);
}

}  // namespace dunmarra
