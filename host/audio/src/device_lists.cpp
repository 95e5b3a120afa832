/*
 * Turns a server snapshot into the numbered device lists of the recording and WASAPI calls, and
 * single sources into the info structs those calls return. Nothing here contacts the server or
 * keeps state. The entries are pointers into the snapshot passed in, so it must outlive them and
 * its source list must not change meanwhile. Both lookups take -1 for the default and answer null
 * for a number outside the list.
 */
#include "server_snapshot.h"

namespace audio {

const SourceEntry* findSource(const ServerSnapshot& server, const std::string& name) {
  for (const SourceEntry& source : server.sources) {
    if (source.name == name) return &source;
  }
  return nullptr;
}

std::vector<const SourceEntry*> recordingDevices(const ServerSnapshot& server) {
  std::vector<const SourceEntry*> devices;
  for (const SourceEntry& source : server.sources) {
    if (!source.isMonitor) devices.push_back(&source);
  }
  return devices;
}

// -1 searches the whole source list by name, so it can give a monitor, which the numbered list
// leaves out.
const SourceEntry* recordingDevice(const ServerSnapshot& server, int device) {
  if (device == -1) return findSource(server, server.defaultSource);
  const std::vector<const SourceEntry*> devices = recordingDevices(server);
  if (device < 0 || static_cast<size_t>(device) >= devices.size()) return nullptr;
  return devices[device];
}

std::vector<WasapiEntry> wasapiDevices(const ServerSnapshot& server) {
  std::vector<WasapiEntry> list;
  // Inputs go first, monitors after them: mic, monitor A, line-in becomes mic, line-in, monitor A.
  for (bool monitors : {false, true}) {
    for (const SourceEntry& source : server.sources) {
      if (source.isMonitor != monitors) continue;
      uint32_t flags = BASS_DEVICE_INPUT | BASS_DEVICE_ENABLED;
      if (monitors) flags |= BASS_DEVICE_LOOPBACK;
      if (source.name == server.defaultSource ||
          (monitors && source.name == server.defaultSinkMonitor)) {
        flags |= BASS_DEVICE_DEFAULT;
      }
      list.push_back({&source, flags});
    }
  }
  return list;
}

const WasapiEntry* wasapiDevice(const std::vector<WasapiEntry>& list, int device) {
  if (device == -1) {
    // The last flagged entry wins. As monitors follow inputs, a default output's monitor is taken
    // before the default input.
    const WasapiEntry* lastDefault = nullptr;
    for (const WasapiEntry& entry : list) {
      if (entry.flags & BASS_DEVICE_DEFAULT) lastDefault = &entry;
    }
    return lastDefault;
  }
  if (device < 0 || static_cast<size_t>(device) >= list.size()) return nullptr;
  return &list[device];
}

RecordDeviceInfo recordDeviceInfo(const ServerSnapshot& server, const SourceEntry& source) {
  RecordDeviceInfo info;
  info.name = source.description.empty() ? source.name : source.description;
  info.driver = source.name;
  info.flags = BASS_DEVICE_ENABLED;
  if (source.name == server.defaultSource) info.flags |= BASS_DEVICE_DEFAULT;
  return info;
}

WasapiDeviceInfo wasapiDeviceInfo(const WasapiEntry& entry) {
  const SourceEntry& source = *entry.source;
  WasapiDeviceInfo info;
  info.name = source.description.empty() ? source.name : source.description;
  info.id = source.name;
  info.flags = entry.flags;
  // Without an active port (negative index) the type keeps its initial value.
  if (source.activePort >= 0) info.type = source.ports[source.activePort].wasapiType;
  info.minPeriod = CaptureFragmentSeconds;
  info.defPeriod = CaptureFragmentSeconds;
  info.mixFreq = source.rate;
  info.mixChans = source.channels;
  return info;
}

uint32_t inputFlags(const SourceEntry& source, int input) {
  return input == source.activePort ? 0 : BASS_INPUT_OFF;
}

}  // namespace audio
