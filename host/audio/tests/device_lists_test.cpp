/*
 * Checks how device lists, default devices and device records are derived from a snapshot of the
 * sound server, with no server running. The tests start from the same desktop of four sources, and
 * some change a copy to reach a special case. List entries are pointers into the snapshot they
 * were made from, so that snapshot has to outlive them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server_snapshot.h"

namespace audio {
namespace {

// A desktop: two outputs (speakers the default), a built-in microphone with two ports and a USB
// microphone that is the default source. Server order mixes monitors and inputs.
ServerSnapshot desktop() {
  ServerSnapshot server;
  server.defaultSource = "usb-mic";
  server.defaultSinkMonitor = "speakers.monitor";
  // The values follow the field order of SourceEntry: name, description, monitor flag, ports,
  // active port, rate, channels, volume. Reordering the struct changes what they mean.
  SourceEntry speakers{"speakers.monitor", "Monitor of Speakers", true, {}, -1, 48000, 2, 1.0f};
  SourceEntry builtIn{"builtin-mic", "Built-in Audio", false,
                      {{"front", "Front Microphone", BASS_WASAPI_TYPE_MICROPHONE},
                       {"line", "Line In", BASS_WASAPI_TYPE_LINELEVEL}},
                      1, 44100, 2, 0.5f};
  // The description is left empty on purpose, to exercise the fallback to the server's name.
  SourceEntry hdmi{"hdmi.monitor", "", true, {}, -1, 48000, 8, 1.0f};
  SourceEntry usb{"usb-mic", "USB Microphone", false, {}, -1, 16000, 1, 1.0f};
  // Tests refer to these positions: 0 speakers, 1 built-in microphone, 2 HDMI, 3 USB microphone.
  server.sources = {speakers, builtIn, hdmi, usb};
  return server;
}

// Comparing names instead of pointers makes a failure print readable text.
std::vector<std::string> names(const std::vector<const SourceEntry*>& sources) {
  std::vector<std::string> result;
  for (const SourceEntry* source : sources) result.push_back(source->name);
  return result;
}

TEST(DeviceLists, RecordingDevicesAreTheInputsInServerOrder) {
  const ServerSnapshot server = desktop();
  EXPECT_EQ(names(recordingDevices(server)), (std::vector<std::string>{"builtin-mic", "usb-mic"}));

  struct Case {
    int device;
    const char* expected;  // null: no such device
  };
  // Leaving out the monitors renumbers the rest: source 1 becomes device 0 and source 3 becomes
  // device 1. So 2 is already past the end, and -2 is an error, not another way to ask for the
  // default.
  for (const Case& c : std::vector<Case>{{-1, "usb-mic"}, {0, "builtin-mic"}, {1, "usb-mic"},
                                         {2, nullptr}, {-2, nullptr}}) {
    const SourceEntry* source = recordingDevice(server, c.device);
    if (!c.expected) {
      EXPECT_EQ(source, nullptr) << "device " << c.device;
    } else {
      ASSERT_NE(source, nullptr) << "device " << c.device;
      EXPECT_EQ(source->name, c.expected) << "device " << c.device;
    }
  }

  // With no microphone the server's default source is a monitor; the default device is it.
  ServerSnapshot onlyOutputs = server;
  // Only the default name changes. Device -1 is found by that name and can be a monitor, although
  // the numbered recording devices contain none.
  onlyOutputs.defaultSource = "speakers.monitor";
  ASSERT_NE(recordingDevice(onlyOutputs, -1), nullptr);
  EXPECT_EQ(recordingDevice(onlyOutputs, -1)->name, "speakers.monitor");
}

TEST(DeviceLists, WasapiListHasInputsThenMonitorsAndTheDefaultMonitorWinsLast) {
  // Monitors carry BASS_DEVICE_INPUT as well; BASS_DEVICE_LOOPBACK is what tells them apart.
  constexpr uint32_t In = BASS_DEVICE_INPUT | BASS_DEVICE_ENABLED;
  struct Expected {
    const char* name;
    uint32_t flags;
  };
  // Two entries are marked default: the default source, usb-mic, and the monitor of the default
  // output. As monitors come after inputs, the last marked entry is index 2, speakers.monitor, and
  // that is what -1 selects.
  const std::vector<Expected> expected = {
      {"builtin-mic", In},
      {"usb-mic", In | BASS_DEVICE_DEFAULT},
      {"speakers.monitor", In | BASS_DEVICE_LOOPBACK | BASS_DEVICE_DEFAULT},
      {"hdmi.monitor", In | BASS_DEVICE_LOOPBACK},
  };
  const ServerSnapshot server = desktop();
  const std::vector<WasapiEntry> list = wasapiDevices(server);
  ASSERT_EQ(list.size(), expected.size());
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].source->name, expected[i].name) << "entry " << i;
    EXPECT_EQ(list[i].flags, expected[i].flags) << "entry " << i;
  }
  ASSERT_NE(wasapiDevice(list, -1), nullptr);
  EXPECT_EQ(wasapiDevice(list, -1)->source->name, "speakers.monitor");
  EXPECT_EQ(wasapiDevice(list, 4), nullptr);

  // The default source being the default output's monitor marks one entry, not two.
  ServerSnapshot noMicrophone = server;
  // Keeps just the two monitors, so the default source and the default output's monitor name the
  // same entry.
  noMicrophone.sources = {server.sources[0], server.sources[2]};
  noMicrophone.defaultSource = "speakers.monitor";
  int defaults = 0;
  for (const WasapiEntry& entry : wasapiDevices(noMicrophone)) {
    defaults += (entry.flags & BASS_DEVICE_DEFAULT) ? 1 : 0;
  }
  EXPECT_EQ(defaults, 1);

  // An empty server gives an empty list, where -1 finds nothing marked and returns null.
  EXPECT_EQ(wasapiDevice(wasapiDevices(ServerSnapshot{}), -1), nullptr);
}

TEST(DeviceLists, DeviceRecordsCarryNameTypeAndFormat) {
  const ServerSnapshot server = desktop();
  const std::vector<WasapiEntry> list = wasapiDevices(server);

  const WasapiDeviceInfo mic = wasapiDeviceInfo(list[0]);
  EXPECT_EQ(mic.name, "Built-in Audio");
  EXPECT_EQ(mic.id, "builtin-mic");
  EXPECT_EQ(mic.type, BASS_WASAPI_TYPE_LINELEVEL);  // from the active port, "Line In"
  // The rate and channel count are the source's own, not the format that captures are opened with.
  EXPECT_EQ(mic.mixFreq, 44100u);
  EXPECT_EQ(mic.mixChans, 2u);
  EXPECT_FLOAT_EQ(mic.defPeriod, 0.01f);

  // HDMI is source 2 in the snapshot but entry 3 here, after both inputs and the other monitor. It
  // has no ports, so there is nothing to take a type from.
  const WasapiDeviceInfo hdmi = wasapiDeviceInfo(list[3]);
  EXPECT_EQ(hdmi.name, "hdmi.monitor");  // no description: the server's name stands in
  EXPECT_EQ(hdmi.type, BASS_WASAPI_TYPE_UNKNOWN);
  EXPECT_EQ(hdmi.mixChans, 8u);

  const RecordDeviceInfo usb = recordDeviceInfo(server, server.sources[3]);
  EXPECT_EQ(usb.name, "USB Microphone");
  // The driver field carries the server's name for the source, which identifies it where the
  // description is only for display.
  EXPECT_EQ(usb.driver, "usb-mic");
  EXPECT_EQ(usb.flags, BASS_DEVICE_ENABLED | BASS_DEVICE_DEFAULT);
  EXPECT_EQ(recordDeviceInfo(server, server.sources[1]).flags, BASS_DEVICE_ENABLED);
}

TEST(DeviceLists, OnlyTheActivePortIsOn) {
  const ServerSnapshot server = desktop();
  const SourceEntry& builtIn = server.sources[1];
  EXPECT_EQ(inputFlags(builtIn, 0), BASS_INPUT_OFF);
  // The active port reports 0, the absence of BASS_INPUT_OFF, and not BASS_INPUT_ON.
  EXPECT_EQ(inputFlags(builtIn, 1), 0u);
}

}  // namespace
}  // namespace audio
