#pragma once
// What the sound server offers at one moment, and how the device lists of the BASS_* operations
// are read from it. Plain data, so that the list rules can be tested without a server.
#include <cstdint>
#include <string>
#include <vector>

#include "audio/capture_backend.h"

namespace audio {

struct PortEntry {
  std::string name;         // the server's name, used to switch to it
  std::string description;  // shown as the input name
  uint32_t wasapiType = BASS_WASAPI_TYPE_UNKNOWN;
};

struct SourceEntry {
  std::string name;         // the server's name
  std::string description;  // shown as the device name
  bool isMonitor = false;   // the monitor of an output: what that output plays
  std::vector<PortEntry> ports;
  int activePort = -1;      // index into ports, -1 when the source has none
  uint32_t rate = 0;        // Hz
  uint32_t channels = 0;
  float volume = 1.0f;      // 0..1, the average over channels, full scale at most
};

struct ServerSnapshot {
  std::string defaultSource;       // may name a monitor, may be empty
  std::string defaultSinkMonitor;  // the monitor of the default output, may be empty
  std::vector<SourceEntry> sources;  // in server order
};

struct WasapiEntry {
  const SourceEntry* source;
  uint32_t flags;
};

// The capture fragment asked of the server, in seconds.
inline constexpr float CaptureFragmentSeconds = 0.010f;

const SourceEntry* findSource(const ServerSnapshot& server, const std::string& name);
// Recording devices: the sources that are not monitors, in server order.
std::vector<const SourceEntry*> recordingDevices(const ServerSnapshot& server);
// Recording device `device` (-1: the default source, which may be a monitor), or null.
const SourceEntry* recordingDevice(const ServerSnapshot& server, int device);
// The WASAPI list: non-monitor sources, then monitors, each in server order.
std::vector<WasapiEntry> wasapiDevices(const ServerSnapshot& server);
// Device `device` of the WASAPI list (-1: the last one marked default), or null.
const WasapiEntry* wasapiDevice(const std::vector<WasapiEntry>& list, int device);

RecordDeviceInfo recordDeviceInfo(const ServerSnapshot& server, const SourceEntry& source);
WasapiDeviceInfo wasapiDeviceInfo(const WasapiEntry& entry);
// Flags of input `input` of `source`: BASS_INPUT_OFF unless it is the active port.
uint32_t inputFlags(const SourceEntry& source, int input);

}  // namespace audio
