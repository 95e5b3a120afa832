// The BASS_* operations over an installed backend: error codes, name lifetime, argument checks
// and the channels that captures announce.
#include "audio/bass.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio_source.h"
#include "fake_capture_backend.h"

namespace audio {
namespace {

// The channels announced at this moment. It sits at namespace scope because the registrar receives
// only a channel and a source, with no pointer to the fixture. The sources belong to the backend,
// so an entry is usable only while its capture runs.
std::map<uint32_t, engine::AudioSource*> announced;

void recordAnnouncement(uint32_t channel, engine::AudioSource* source) {
  // A null source means that the channel has ended.
  if (source) {
    announced[channel] = source;
  } else {
    announced.erase(channel);
  }
}

// Member order matters: fake_ is built before use_ installs it and destroyed after use_ has
// uninstalled it. The destructor body runs before both, so channels that fake_ withdraws while
// being destroyed no longer reach the announced map. Entries can therefore be left over from a
// test, which is why the constructor clears the map.
class BassLayer : public ::testing::Test {
 protected:
  BassLayer() : use_(fake_) {
    announced.clear();
    installChannelRegistrar(&recordAnnouncement);
    // Device 0, the default, has three inputs with the last one on, so tests can tell a real
    // switch from the starting state. Device 1 has a single input, which makes a change of device
    // visible.
    fake_.recordDevices = {{"Microphone", {{"Front", false}, {"Rear", false}, {"Line", true}}},
                           {"Headset", {{"Boom", true}}}};
    fake_.wasapiDevices = {{"Microphone", "mic"},
                           {"Monitor of Speakers", "speakers.monitor",
                            BASS_DEVICE_INPUT | BASS_DEVICE_ENABLED | BASS_DEVICE_DEFAULT}};
  }
  ~BassLayer() override { installChannelRegistrar(nullptr); }

  FakeCaptureBackend fake_;
  ScopedBackend use_;
};

// Only the high 16 bits are compared, 0x0204 for 2.4, so the low half may change freely.
TEST_F(BassLayer, VersionIsTwoPointFour) { EXPECT_EQ(BASS_GetVersion() >> 16, 0x0204u); }

// The steps share one backend and run in order: those before the default device is opened need
// recording closed, those after it need it open. Each run returns non-zero for success. A
// successful step that follows a failing one shows that the old error code is cleared.
TEST_F(BassLayer, FailuresSetTheThreadsErrorCodeAndSuccessClearsIt) {
  struct Step {
    const char* call;
    int (*run)();
    int code;
  };
  const std::vector<Step> steps = {
      {"input name before recording is open",
       [] { return BASS_RecordGetInputName(0) ? 1 : 0; }, BASS_ERROR_INIT},
      {"input flags before recording is open",
       [] { return BASS_RecordGetInput(0, nullptr) != uint32_t(-1) ? 1 : 0; }, BASS_ERROR_INIT},
      {"device info into nothing", [] { return BASS_RecordGetDeviceInfo(0, nullptr); },
       BASS_ERROR_ILLPARAM},
      {"device past the last",
       [] {
         // Two devices are configured, so the valid indices are 0 and 1, and 2 is the first one
         // past the end.
         BASS_DEVICEINFO info{};
         return BASS_RecordGetDeviceInfo(2, &info);
       },
       BASS_ERROR_DEVICE},
      {"stop of an unknown channel", [] { return BASS_ChannelStop(7); }, BASS_ERROR_HANDLE},
      {"open the default recording device", [] { return BASS_RecordInit(-1); }, BASS_OK},
      {"input past the last", [] { return BASS_RecordSetInput(3, BASS_INPUT_OFF, 1.0f); },
       BASS_ERROR_ILLPARAM},
      {"record with a callback",
       [] {
         // The backend's recordStart has no callback parameter, so this refusal has to come from
         // the layer in front of it.
         return static_cast<int>(BASS_RecordStart(
             44100, 2, 0, [](HRECORD, const void*, uint32_t, void*) { return 1; }, nullptr));
       },
       BASS_ERROR_ILLPARAM},
      {"record at another rate",
       [] { return static_cast<int>(BASS_RecordStart(48000, 2, 0, nullptr, nullptr)); },
       BASS_ERROR_FORMAT},
      {"input flags of the active input", [] { return BASS_RecordGetInput(2, nullptr) == 0 ? 1 : 0; },
       BASS_OK},
  };
  for (const Step& step : steps) {
    const int result = step.run();
    // Checks the return value and the error code together: a step must report success exactly when
    // its expected code is BASS_OK.
    EXPECT_EQ(result != 0, step.code == BASS_OK) << step.call;
    EXPECT_EQ(BASS_ErrorGetCode(), step.code) << step.call;
  }

  // The code belongs to the thread that made the failing call.
  BASS_ChannelStop(7);
  // Starts at a value other than BASS_OK, so the check below cannot pass unless the thread really
  // stored its code.
  int otherThreadsCode = -2;
  // A new thread starts with BASS_OK although this one has just failed. Joining before the read
  // makes the stored value visible here.
  std::thread([&] { otherThreadsCode = BASS_ErrorGetCode(); }).join();
  EXPECT_EQ(otherThreadsCode, BASS_OK);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

// Callers keep the char pointers they are given, so those must not lead into strings that
// disappear with the device list. The test fetches names, replaces the devices and then reads the
// old pointers.
TEST_F(BassLayer, NamesStayValidAfterTheDevicesChange) {
  BASS_DEVICEINFO device{};
  BASS_WASAPI_DEVICEINFO wasapi{};
  ASSERT_TRUE(BASS_RecordGetDeviceInfo(1, &device));
  ASSERT_TRUE(BASS_WASAPI_GetDeviceInfo(1, &wasapi));
  ASSERT_TRUE(BASS_RecordInit(-1));
  const char* input = BASS_RecordGetInputName(1);
  // Destroys the strings the names came from. One device remains at index 0, so the open recording
  // device still has an entry.
  fake_.recordDevices.assign(1, {"Other", {{"Other input", true}}});
  fake_.wasapiDevices.clear();
  BASS_DEVICEINFO other{};
  // A second lookup through the same function shows that it does not overwrite the name returned
  // by the first.
  ASSERT_TRUE(BASS_RecordGetDeviceInfo(0, &other));
  EXPECT_STREQ(other.name, "Other");
  EXPECT_STREQ(device.name, "Headset");
  EXPECT_STREQ(wasapi.name, "Monitor of Speakers");
  EXPECT_STREQ(wasapi.id, "speakers.monitor");
  EXPECT_EQ(wasapi.flags, BASS_DEVICE_INPUT | BASS_DEVICE_ENABLED | BASS_DEVICE_DEFAULT);
  EXPECT_STREQ(input, "Rear");
}

TEST_F(BassLayer, SwitchingInputsOffThenOneOnLeavesOnlyThatOne) {
  ASSERT_TRUE(BASS_RecordInit(-1));
  // Walks the inputs until a call fails, with no count known beforehand. For three inputs, calls
  // 0, 1 and 2 succeed and call 3 ends the loop, which is why four switch-off calls are expected
  // below.
  for (int n = 0; BASS_RecordSetInput(n, BASS_INPUT_OFF, 1.0f); ++n) {
  }
  ASSERT_TRUE(BASS_RecordSetInput(0, BASS_INPUT_ON, 1.0f));

  using Call = FakeCaptureBackend::SetInputCall;
  EXPECT_EQ(fake_.setInputCalls,
            (std::vector<Call>{{0, BASS_INPUT_OFF, 1.0f}, {1, BASS_INPUT_OFF, 1.0f},
                               {2, BASS_INPUT_OFF, 1.0f}, {3, BASS_INPUT_OFF, 1.0f},
                               {0, BASS_INPUT_ON, 1.0f}}));
  std::vector<uint32_t> flags;
  for (int n = 0; n < 3; ++n) flags.push_back(BASS_RecordGetInput(n, nullptr));
  // Input 2 was on at the start and switching it off changed nothing in the fake, so its
  // BASS_INPUT_OFF here comes from switching on input 0.
  EXPECT_EQ(flags, (std::vector<uint32_t>{0, BASS_INPUT_OFF, BASS_INPUT_OFF}));

  // The other device's inputs after switching to it.
  ASSERT_TRUE(BASS_RecordSetDevice(1));
  EXPECT_STREQ(BASS_RecordGetInputName(0), "Boom");
  EXPECT_EQ(BASS_RecordGetInputName(1), nullptr);
}

std::vector<float> newest(engine::AudioSource* source, int frames) {
  // Filled with 99 so that samples the source leaves unwritten fail the comparison instead of
  // passing for silence.
  std::vector<float> samples(2 * frames, 99.0f);
  source->latestSamples(samples.data(), frames);
  return samples;
}

TEST_F(BassLayer, CapturesAreAnnouncedAsEngineChannelsUntilStopped) {
  ASSERT_TRUE(BASS_RecordInit(-1));
  const HRECORD first = BASS_RecordStart(44100, 2, 0, nullptr, nullptr);
  const HRECORD second = BASS_RecordStart(44100, 2, 0, nullptr, nullptr);
  // Recording handles start at 2 because channel 1 is the WASAPI capture.
  ASSERT_GE(first, 2u);
  ASSERT_GE(second, 2u);
  ASSERT_NE(first, second);
  ASSERT_EQ(announced.count(first), 1u);

  // The callback adds to this through its user pointer, so it has to outlive the capture;
  // BASS_WASAPI_Free below comes before it leaves scope.
  uint32_t callbackBytes = 0;
  ASSERT_TRUE(BASS_WASAPI_Init(
      -1, 44100, 2, BASS_WASAPI_AUTOFORMAT | BASS_WASAPI_BUFFER, 0.25f, 0.1f,
      [](void*, uint32_t length, void* user) {
        *static_cast<uint32_t*>(user) += length;
        return 1u;
      },
      &callbackBytes));
  EXPECT_EQ(announced.count(BASS_WASAPI_CHANNEL), 0u) << "announced before it started";
  ASSERT_TRUE(BASS_WASAPI_Start());
  ASSERT_EQ(announced.count(BASS_WASAPI_CHANNEL), 1u);

  fake_.feed({0.5f, -0.5f, 0.25f, -0.25f});
  // Two frames are fed and three are asked for, so the oldest frame is silence and the fed ones
  // follow in order, newest last.
  const std::vector<float> expected = {0, 0, 0.5f, -0.5f, 0.25f, -0.25f};
  EXPECT_EQ(newest(announced[first], 3), expected);
  EXPECT_EQ(newest(announced[BASS_WASAPI_CHANNEL], 3), expected);
  // The callback is told bytes: two stereo frames are four floats, 16 bytes.
  EXPECT_EQ(callbackBytes, 4 * sizeof(float));

  ASSERT_TRUE(BASS_ChannelStop(first));
  EXPECT_EQ(announced.count(first), 0u);
  EXPECT_EQ(announced.count(second), 1u);
  ASSERT_TRUE(BASS_WASAPI_Free());
  EXPECT_EQ(announced.count(BASS_WASAPI_CHANNEL), 0u);
  // The second recording is still running. Closing the device must withdraw its channel, and its
  // handle is then unknown to BASS_ChannelStop.
  ASSERT_TRUE(BASS_RecordFree());
  EXPECT_TRUE(announced.empty());
  EXPECT_FALSE(BASS_ChannelStop(second));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

// Without a registrar of its own the layer fills the engine's channel table, which is what the
// engine renders from.
TEST_F(BassLayer, WithoutARegistrarCapturesGoToTheEnginesChannelTable) {
  // Replaces the registrar that the fixture installed; the check that the announced map stays
  // empty proves that it is no longer called.
  installChannelRegistrar(nullptr);
  ASSERT_TRUE(BASS_RecordInit(-1));
  const HRECORD handle = BASS_RecordStart(44100, 2, 0, nullptr, nullptr);
  ASSERT_TRUE(BASS_WASAPI_Init(1, 44100, 2, 6, 0.25f, 0.1f, nullptr, nullptr));
  ASSERT_TRUE(BASS_WASAPI_Start());
  ASSERT_NE(engine::findChannel(handle), nullptr);
  ASSERT_NE(engine::findChannel(BASS_WASAPI_CHANNEL), nullptr);

  fake_.feed({0.5f, -0.5f});
  EXPECT_EQ(newest(engine::findChannel(BASS_WASAPI_CHANNEL), 1), (std::vector<float>{0.5f, -0.5f}));
  EXPECT_TRUE(announced.empty());

  ASSERT_TRUE(BASS_ChannelStop(handle));
  // Stopping is enough to withdraw the channel; the device itself stays open.
  ASSERT_TRUE(BASS_WASAPI_Stop(0));
  EXPECT_EQ(engine::findChannel(handle), nullptr);
  EXPECT_EQ(engine::findChannel(BASS_WASAPI_CHANNEL), nullptr);
}

}  // namespace
}  // namespace audio
