#pragma once
// Tavrix's keys in section "Tavrix" of the engine's settings file. Every key is read with the
// "9999" rule: that exact text (or no key) means absent, the default is used and the key is
// marked, and saving writes only the marked keys, so values a user typed are never replaced.
#include <cstdint>

#include "platform/settings_table.h"

namespace tavrix {

// Hold and fade times in tenths of seconds.
struct Settings {
  int32_t moveHold = 150;
  int32_t moveFade = 30;
  int32_t colorHold = 130;
  int32_t colorFade = 30;
  int32_t waveHold = 150;
  int32_t waveFade = 15;
  int32_t particleHold = 100;
  int32_t particleFade = 30;
  int32_t particleChancePercent = 10;
  int32_t letterBox = 100;  // picture height in percent of its width
  bool showTitles = true;
  bool debugScripts = false;
  bool disableTitleScreen = false;
  bool constantMerge = false;
  bool totalMayhem = false;

  // particleChancePercent / 100: the chance of a particle spawn at each attempt.
  double spawnChance = 0.1;
};

struct LoadedSettings {
  Settings settings;
  platform::settings::KeyMarks toWrite;  // keys that saveSettings writes
};

// Total Mayhem switches merge on, and merge switches the title screen off (both marked).
LoadedSettings loadSettings(const char* file);
// The marked keys, then "Version" and "Author" always.
void saveSettings(const char* file, const Settings& settings,
                  const platform::settings::KeyMarks& toWrite);

}  // namespace tavrix
