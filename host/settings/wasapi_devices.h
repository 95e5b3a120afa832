#pragma once
// The WASAPI devices that can capture, as the settings dialog lists them and the saver looks up
// the stored one: the enabled input devices in the audio layer's order.
#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct WASAPIInputDevices {
  std::vector<std::string> names;
  std::vector<int32_t> numbers;  // device number of each name, for BASS_WASAPI_Init
  // The last device flagged default (the monitor of the default output comes after the default
  // source); item -1 and an empty name when none is.
  std::string defaultName;
  int defaultItem = -1;
};

// Asks the audio layer (audio/bass.h); a listing error ends the list where it happened.
WASAPIInputDevices listWASAPIInputDevices();

}  // namespace host
