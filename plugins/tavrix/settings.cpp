/*
 * Ties the settings to their text keys, defaults and limits in one table, which reading and
 * writing both build. Loading fills the fields through the table, then lets some switches force
 * others and derives the spawn chance. The marks it returns belong to rows by position and must be
 * handed on to saving, which builds the same table over the values to write.
 */
#include "settings.h"

#include <array>

#include "platform/profile.h"

namespace tavrix {
namespace {

using platform::settings::Bound;
using platform::settings::KeyMarks;
using platform::settings::Limits;
using platform::settings::Reading;
using platform::settings::Setting;

constexpr const char* Section = "Tavrix";
constexpr const char* Version = "1.49";
constexpr const char* Author = "Kelvara project: Tavrix for Linux";

// Positions in the table below, counted from 0, used to mark a key whose value was forced.
// Inserting or moving a row before them shifts the positions, and the wrong key would be marked.
enum Row { ConstantMergeRow = 13, TotalMayhemRow = 14, DisableTitleRow = 12 };

std::array<Setting, 15> table(Settings& s) {
  const Settings d;
  const auto number = [](const char* key, int32_t& field, int32_t fallback, int32_t min,
                         int32_t max) {
    return Setting::integer(key, field, fallback, Limits{min, max, Bound::Clamp});
  };
  return {
      number("Movemap Hold Time (1/10ths of seconds)", s.moveHold, d.moveHold, 10, 36000),
      number("Movemap Fade Time (1/10ths of seconds)", s.moveFade, d.moveFade, 10, 36000),
      number("Colormap Hold Time (1/10ths of seconds)", s.colorHold, d.colorHold, 10, 36000),
      number("Colormap Fade Time (1/10ths of seconds)", s.colorFade, d.colorFade, 10, 6000),
      number("Waveform Hold Time (1/10ths of seconds)", s.waveHold, d.waveHold, 10, 36000),
      number("Waveform Fade Time (1/10ths of seconds)", s.waveFade, d.waveFade, 10, 6000),
      number("Particle Hold Time (1/10ths of seconds)", s.particleHold, d.particleHold, 10, 36000),
      number("Particle Fade Time (1/10ths of seconds)", s.particleFade, d.particleFade, 10, 36000),
      number("Particle Chance per Frame (0-100)", s.particleChancePercent,
             d.particleChancePercent, 0, 100),
      number("Letter Box Percentage (10-100)", s.letterBox, d.letterBox, 10, 100),
      Setting::truth("Show Titles (True-False)", s.showTitles, d.showTitles),
      Setting::truth("Debug Scripts (True-False)", s.debugScripts, d.debugScripts),
      Setting::truth("Disable Tavrix Title Screen (True-False)", s.disableTitleScreen,
                     d.disableTitleScreen),
      Setting::truth("Map Contant Merge (True-False)", s.constantMerge, d.constantMerge),
      Setting::truth("Total Mayhem (True-False)", s.totalMayhem, d.totalMayhem),
  };
}

}  // namespace

LoadedSettings loadSettings(const char* file) {
  LoadedSettings loaded;
  Settings& s = loaded.settings;
  loaded.toWrite = platform::settings::read(file, Section, table(s), Reading::Sentinel);
  // This test has to run before the next one: with only Total Mayhem on, it sets merge, merge then
  // turns the title screen off, and rows 13 and 12 are marked.
  if (s.totalMayhem && !s.constantMerge) {
    s.constantMerge = true;
    loaded.toWrite.set(ConstantMergeRow);
  }
  if (s.constantMerge && !s.disableTitleScreen) {
    s.disableTitleScreen = true;
    loaded.toWrite.set(DisableTitleRow);
  }
  // Dividing by 100.0 keeps the fraction: 10 gives 0.1, where whole-number division would give 0.
  s.spawnChance = s.particleChancePercent / 100.0;
  return loaded;
}

void saveSettings(const char* file, const Settings& settings, const KeyMarks& toWrite) {
  // The table binds to fields that can be changed, so the constant settings are copied first.
  Settings written = settings;
  platform::settings::write(file, Section, table(written), toWrite);
  const platform::profile::KeyValue always[] = {{"Version", Version}, {"Author", Author}};
  platform::profile::writeStrings(file, Section, always);
}

}  // namespace tavrix
