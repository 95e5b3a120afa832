/*
 * Asks BASS for WASAPI devices by number from 0 until a query fails, keeping the enabled inputs
 * and noting the default one.
 */
#include "settings/wasapi_devices.h"

#include <exception>

#include "audio/bass.h"

namespace host {

WASAPIInputDevices listWASAPIInputDevices() {
  WASAPIInputDevices devices;
  try {
    BASS_WASAPI_DEVICEINFO info{};
    for (int i = 0; BASS_WASAPI_GetDeviceInfo(i, &info); ++i) {
      const uint32_t wanted = BASS_DEVICE_INPUT | BASS_DEVICE_ENABLED;
      if ((info.flags & wanted) != wanted) continue;
      devices.names.push_back(info.name ? info.name : "");
      devices.numbers.push_back(i);
      if (info.flags & BASS_DEVICE_DEFAULT) {
        devices.defaultName = devices.names.back();
        // A position in names, not a device number: if device 2 is the first one kept, its item is
        // 0.
        devices.defaultItem = static_cast<int>(devices.names.size()) - 1;
      }
    }
  } catch (const std::exception&) {
    // No memory for another name: the list ends where listing failed.
  }
  return devices;
}

}  // namespace host
