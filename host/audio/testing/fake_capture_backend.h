#pragma once
// A capture backend for tests of the host: devices, inputs and WASAPI devices are whatever the
// test configures, every call is recorded, and captures deliver what the test feeds them.
//
// It follows the same rules as the product's backend: switching an input on makes it the only
// one on, switching one off changes nothing, recording channel handles start at 2 and are
// announced through audio::announceChannel, WASAPI capture becomes channel 1 on start.
//
//   audio::FakeCaptureBackend fake;
//   fake.recordDevices = {{"Microphone", {{"Front mic", false}, {"Rear mic", true}}}};
//   fake.wasapiDevices = {{"Monitor of Speakers", "speakers.monitor",
//                          BASS_DEVICE_INPUT | BASS_DEVICE_ENABLED | BASS_DEVICE_DEFAULT}};
//   audio::ScopedBackend use(fake);  // BASS_* now reach `fake`
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/capture_backend.h"
#include "audio/sample_ring.h"

namespace audio {

struct FakeInput {
  std::string name;
  bool on = false;
};

struct FakeRecordDevice {
  std::string name;
  std::vector<FakeInput> inputs;
};

struct FakeWasapiDevice {
  std::string name;
  std::string id;
  uint32_t flags = BASS_DEVICE_INPUT | BASS_DEVICE_ENABLED;
  uint32_t type = BASS_WASAPI_TYPE_UNKNOWN;
};

class FakeCaptureBackend final : public CaptureBackend {
 public:
  FakeCaptureBackend() = default;
  ~FakeCaptureBackend() override;  // removes its running captures from the channel table
  FakeCaptureBackend(const FakeCaptureBackend&) = delete;
  FakeCaptureBackend& operator=(const FakeCaptureBackend&) = delete;

  // --- Configuration -----------------------------------------------------------------------
  bool serverRunning = true;  // false: every opening and listing fails with BASS_ERROR_DRIVER
  std::vector<FakeRecordDevice> recordDevices;
  int defaultRecordDevice = 0;  // what device -1 opens
  std::vector<FakeWasapiDevice> wasapiDevices;
  int wasapiInitError = BASS_OK;  // a code here makes wasapiInit fail with it

  // --- Record of calls -----------------------------------------------------------------------
  struct SetInputCall {
    int input;
    uint32_t flags;
    float volume;
    bool operator==(const SetInputCall&) const = default;
  };
  std::vector<SetInputCall> setInputCalls;  // every BASS_RecordSetInput, also the failing ones
  std::vector<int> recordInitCalls;         // devices passed to BASS_RecordInit
  std::vector<int> setDeviceCalls;          // devices passed to BASS_RecordSetDevice
  std::vector<int> wasapiInitCalls;         // devices passed to BASS_WASAPI_Init
  std::vector<std::string> calls;           // every operation by name, in call order

  // --- State ---------------------------------------------------------------------------------
  int currentRecordDevice() const { return currentDevice_; }  // index into recordDevices
  bool outputOpen() const { return outputOpen_; }
  bool recordOpen() const { return recordOpen_; }
  bool wasapiOpen() const { return wasapiOpen_; }
  bool wasapiRunning() const { return wasapiRunning_; }
  std::vector<HRECORD> runningRecordings() const;
  // Appends stereo frames to every running capture (recordings and WASAPI).
  void feed(const std::vector<float>& interleaved);

  int init(int device) override;
  int free() override;
  int recordInit(int device) override;
  int recordSetDevice(int device) override;
  int recordGetDeviceInfo(int device, RecordDeviceInfo& info) override;
  int recordGetInputName(int input, std::string& name) override;
  int recordGetInput(int input, uint32_t& flags, float& volume) override;
  int recordSetInput(int input, uint32_t flags, float volume) override;
  int recordStart(uint32_t freq, uint32_t chans, HRECORD& handle) override;
  int channelStop(uint32_t handle) override;
  int recordFree() override;
  int wasapiGetDeviceInfo(int device, WasapiDeviceInfo& info) override;
  int wasapiInit(int device, uint32_t freq, uint32_t chans, WASAPIPROC proc, void* user) override;
  int wasapiStart() override;
  int wasapiStop() override;
  int wasapiFree() override;

 private:
  int selectDevice(int device);
  FakeRecordDevice* currentDevice();

  bool outputOpen_ = false;
  bool recordOpen_ = false;
  int currentDevice_ = -1;
  HRECORD nextHandle_ = 2;
  std::vector<std::pair<HRECORD, std::unique_ptr<SampleRing>>> recordings_;
  bool wasapiOpen_ = false;
  bool wasapiRunning_ = false;
  WASAPIPROC wasapiProc_ = nullptr;
  void* wasapiUser_ = nullptr;
  std::unique_ptr<SampleRing> wasapiRing_;
};

// Installs a backend for the BASS_* operations for the life of this object.
class ScopedBackend {
 public:
  explicit ScopedBackend(CaptureBackend& backend) { installBackend(&backend); }
  ~ScopedBackend() { installBackend(nullptr); }
  ScopedBackend(const ScopedBackend&) = delete;
  ScopedBackend& operator=(const ScopedBackend&) = delete;
};

}  // namespace audio
