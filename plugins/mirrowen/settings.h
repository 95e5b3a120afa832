#pragma once
// Mirrowen's key in section "Mirrowen" of the engine's settings file. A stored "9999" counts as
// absent: the key then takes 100 and is written back by the next save.
#include <cstdint>

#include "platform/settings_table.h"

namespace mirrowen {

struct Settings {
  // Bass per dot, 1..1000 once read: the lower, the more dots. 150 until the settings are read.
  int32_t dotDiv = 150;
  platform::settings::KeyMarks absent;  // keys absent at the last load
};

Settings loadSettings(const char* file);
// "DotDiv" if it was absent at the last load, then always "Version" and "Author".
void saveSettings(const char* file, const Settings& settings);

}  // namespace mirrowen
