#pragma once
// Dunmarra's keys in section "Dunmarra - Orvick's Version" of the engine's settings file. A key
// whose text is exactly "9999" counts as absent: it takes its default and is written back by the
// next save; keys that were present are never rewritten.
#include <cstdint>

#include "platform/settings_table.h"

namespace dunmarra {

struct Settings {
  int32_t toneDown = 1;    // 0 or 1: shallower, fewer drops and gentler dips
  int32_t flyer = 1;       // 0 or 1: the looping flyer dips into the water
  int32_t waterMarra = 0;  // 0 or 1: the waveform itself disturbs the water instead of drops
  platform::settings::KeyMarks absent;  // keys absent at the last load, in key order
};

// Each key limited to 0..1; "2" reads as 1 and "abc" as 0.
Settings loadSettings(const char* file);
// "Version" and "Author", then the keys that were absent at the last load.
void saveSettings(const char* file, const Settings& settings);

}  // namespace dunmarra
