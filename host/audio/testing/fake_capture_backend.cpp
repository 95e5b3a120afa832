/*
 * Simulates a capture backend in memory. Each BASS operation first logs its name, then checks its
 * preconditions, and only then changes state, so a failing call is still visible to the test. A
 * running capture owns a SampleRing that is announced to the channel table as a raw pointer;
 * feed() pushes test samples into these rings. Recording must be opened before inputs or
 * recordings are used, and WASAPI must be initialised before it is started. Wherever a capture
 * ends, its channel is withdrawn before its ring is destroyed.
 */
#include "fake_capture_backend.h"

#include <algorithm>

namespace audio {

// The members are destroyed after this body, so the rings still exist while their channels are
// withdrawn. Without this the channel table would keep pointers to freed rings.
FakeCaptureBackend::~FakeCaptureBackend() {
  for (const auto& recording : recordings_) announceChannel(recording.first, nullptr);
  if (wasapiRunning_) announceChannel(BASS_WASAPI_CHANNEL, nullptr);
}

std::vector<HRECORD> FakeCaptureBackend::runningRecordings() const {
  std::vector<HRECORD> handles;
  for (const auto& recording : recordings_) handles.push_back(recording.first);
  return handles;
}

void FakeCaptureBackend::feed(const std::vector<float>& interleaved) {
  // Two floats make one frame, and an odd last float is dropped: 5 floats give 2 frames.
  const size_t frames = interleaved.size() / 2;
  for (auto& recording : recordings_) recording.second->write(interleaved.data(), frames);
  if (wasapiRunning_) {
    wasapiRing_->write(interleaved.data(), frames);
    if (wasapiProc_) {
      // The callback gets its length in bytes, so 2 stereo frames are reported as 2 * 2 * 4 = 16.
      // Its return value is ignored and cannot end the capture.
      wasapiProc_(const_cast<float*>(interleaved.data()),
                  static_cast<uint32_t>(frames * 2 * sizeof(float)), wasapiUser_);
    }
  }
}

int FakeCaptureBackend::init(int device) {
  calls.push_back("BASS_Init");
  // Device 0 opens without a server. The server check comes first, so with the server down device
  // 5 gives BASS_ERROR_DRIVER rather than BASS_ERROR_DEVICE.
  if (device != 0 && !serverRunning) return BASS_ERROR_DRIVER;
  if (device != 0 && device != -1) return BASS_ERROR_DEVICE;
  outputOpen_ = true;
  return BASS_OK;
}

int FakeCaptureBackend::free() {
  calls.push_back("BASS_Free");
  if (!outputOpen_) return BASS_ERROR_INIT;
  outputOpen_ = false;
  return BASS_OK;
}

int FakeCaptureBackend::selectDevice(int device) {
  if (!serverRunning) return BASS_ERROR_DRIVER;
  // -1 is resolved once, here, and the concrete index is stored, so changing defaultRecordDevice
  // later does not move an open device. The range check covers the default too: with an empty list
  // -1 gives BASS_ERROR_DEVICE. A failure keeps the previous selection.
  const int index = device == -1 ? defaultRecordDevice : device;
  if (index < 0 || static_cast<size_t>(index) >= recordDevices.size()) return BASS_ERROR_DEVICE;
  currentDevice_ = index;
  return BASS_OK;
}

// Returns null while recording is closed, which the input operations turn into BASS_ERROR_INIT.
// The pointer leads into the public recordDevices vector and holds only until a test changes that
// list. The index was checked when it was selected and is not checked again here.
FakeRecordDevice* FakeCaptureBackend::currentDevice() {
  if (!recordOpen_ || currentDevice_ < 0) return nullptr;
  return &recordDevices[currentDevice_];
}

int FakeCaptureBackend::recordInit(int device) {
  calls.push_back("BASS_RecordInit");
  recordInitCalls.push_back(device);
  const int result = selectDevice(device);
  // A failed open does not close recording that an earlier call opened.
  if (result == BASS_OK) recordOpen_ = true;
  return result;
}

int FakeCaptureBackend::recordSetDevice(int device) {
  calls.push_back("BASS_RecordSetDevice");
  setDeviceCalls.push_back(device);
  if (!recordOpen_) return BASS_ERROR_INIT;
  return selectDevice(device);
}

int FakeCaptureBackend::recordGetDeviceInfo(int device, RecordDeviceInfo& info) {
  calls.push_back("BASS_RecordGetDeviceInfo");
  if (!serverRunning) return BASS_ERROR_DRIVER;
  if (device < 0 || static_cast<size_t>(device) >= recordDevices.size()) return BASS_ERROR_DEVICE;
  info.name = recordDevices[device].name;
  info.driver = "fake." + std::to_string(device);
  info.flags = BASS_DEVICE_ENABLED | (device == defaultRecordDevice ? BASS_DEVICE_DEFAULT : 0);
  return BASS_OK;
}

int FakeCaptureBackend::recordGetInputName(int input, std::string& name) {
  calls.push_back("BASS_RecordGetInputName");
  FakeRecordDevice* device = currentDevice();
  if (!device) return BASS_ERROR_INIT;
  if (input < 0 || static_cast<size_t>(input) >= device->inputs.size()) return BASS_ERROR_ILLPARAM;
  name = device->inputs[input].name;
  return BASS_OK;
}

int FakeCaptureBackend::recordGetInput(int input, uint32_t& flags, float& volume) {
  calls.push_back("BASS_RecordGetInput");
  FakeRecordDevice* device = currentDevice();
  if (!device) return BASS_ERROR_INIT;
  if (input < 0 || static_cast<size_t>(input) >= device->inputs.size()) return BASS_ERROR_ILLPARAM;
  flags = device->inputs[input].on ? 0 : BASS_INPUT_OFF;
  // The volume is constant; what recordSetInput receives is only logged.
  volume = 1.0f;
  return BASS_OK;
}

int FakeCaptureBackend::recordSetInput(int input, uint32_t flags, float volume) {
  calls.push_back("BASS_RecordSetInput");
  setInputCalls.push_back({input, flags, volume});
  FakeRecordDevice* device = currentDevice();
  if (!device) return BASS_ERROR_INIT;
  if (input < 0 || static_cast<size_t>(input) >= device->inputs.size()) return BASS_ERROR_ILLPARAM;
  if (flags & BASS_INPUT_ON) {
    // One pass sets the chosen input and clears the others. With three inputs, switching on input
    // 0 leaves on, off, off, whichever was on before.
    for (size_t i = 0; i < device->inputs.size(); ++i) {
      device->inputs[i].on = static_cast<int>(i) == input;
    }
  }
  return BASS_OK;
}

int FakeCaptureBackend::recordStart(uint32_t freq, uint32_t chans, HRECORD& handle) {
  calls.push_back("BASS_RecordStart");
  if (!recordOpen_) return BASS_ERROR_INIT;
  if (freq != CaptureSampleRate || chans != CaptureChannelCount) return BASS_ERROR_FORMAT;
  // The counter is not reset by recordFree, so a handle from before a close does not match a
  // recording started later.
  handle = nextHandle_++;
  // The ring is held by pointer so that its address stays the same when the vector grows or erases
  // a neighbour; the channel table relies on that address.
  recordings_.emplace_back(handle, std::make_unique<SampleRing>());
  announceChannel(handle, recordings_.back().second.get());
  return BASS_OK;
}

int FakeCaptureBackend::channelStop(uint32_t handle) {
  calls.push_back("BASS_ChannelStop");
  const auto found = std::find_if(recordings_.begin(), recordings_.end(),
                                  [handle](const auto& r) { return r.first == handle; });
  if (found == recordings_.end()) return BASS_ERROR_HANDLE;
  announceChannel(handle, nullptr);
  recordings_.erase(found);
  return BASS_OK;
}

int FakeCaptureBackend::recordFree() {
  calls.push_back("BASS_RecordFree");
  if (!recordOpen_) return BASS_ERROR_INIT;
  for (const auto& recording : recordings_) announceChannel(recording.first, nullptr);
  recordings_.clear();
  recordOpen_ = false;
  currentDevice_ = -1;
  return BASS_OK;
}

int FakeCaptureBackend::wasapiGetDeviceInfo(int device, WasapiDeviceInfo& info) {
  calls.push_back("BASS_WASAPI_GetDeviceInfo");
  if (!serverRunning) return BASS_ERROR_DRIVER;
  if (device < 0 || static_cast<size_t>(device) >= wasapiDevices.size()) return BASS_ERROR_DEVICE;
  const FakeWasapiDevice& found = wasapiDevices[device];
  // Clears whatever the caller's record held, so no field survives from an earlier device.
  info = WasapiDeviceInfo{};
  info.name = found.name;
  info.id = found.id;
  info.type = found.type;
  info.flags = found.flags;
  info.minPeriod = info.defPeriod = 0.01f;
  info.mixFreq = CaptureSampleRate;
  info.mixChans = CaptureChannelCount;
  return BASS_OK;
}

int FakeCaptureBackend::wasapiInit(int device, uint32_t freq, uint32_t chans, WASAPIPROC proc,
                                   void* user) {
  calls.push_back("BASS_WASAPI_Init");
  wasapiInitCalls.push_back(device);
  // The order of the checks decides which error a test sees: an open device wins over the
  // configured wasapiInitError, which wins over a stopped server.
  if (wasapiOpen_) return BASS_ERROR_ALREADY;
  if (wasapiInitError != BASS_OK) return wasapiInitError;
  if (!serverRunning) return BASS_ERROR_DRIVER;
  if (freq != CaptureSampleRate || chans != CaptureChannelCount) return BASS_ERROR_FORMAT;
  // The size is cast to int to keep the comparison signed; against a size_t, -1 would become a
  // huge value and be refused. The device is only checked and logged, since feed() delivers the
  // same samples whichever one is open.
  if (device < -1 || device >= static_cast<int>(wasapiDevices.size())) return BASS_ERROR_DEVICE;
  wasapiOpen_ = true;
  wasapiProc_ = proc;
  wasapiUser_ = user;
  wasapiRing_ = std::make_unique<SampleRing>();
  return BASS_OK;
}

int FakeCaptureBackend::wasapiStart() {
  calls.push_back("BASS_WASAPI_Start");
  if (!wasapiOpen_) return BASS_ERROR_INIT;
  if (wasapiRunning_) return BASS_ERROR_ALREADY;
  wasapiRunning_ = true;
  // The channel appears here and not in wasapiInit, so an initialised but unstarted capture is not
  // announced.
  announceChannel(BASS_WASAPI_CHANNEL, wasapiRing_.get());
  return BASS_OK;
}

int FakeCaptureBackend::wasapiStop() {
  calls.push_back("BASS_WASAPI_Stop");
  if (!wasapiOpen_) return BASS_ERROR_INIT;
  if (wasapiRunning_) announceChannel(BASS_WASAPI_CHANNEL, nullptr);
  wasapiRunning_ = false;
  // Stopping keeps the device open and the ring alive, and a later wasapiStart announces the same
  // ring, so its history is dealt with here.
  wasapiRing_->silenceHistory();
  return BASS_OK;
}

int FakeCaptureBackend::wasapiFree() {
  calls.push_back("BASS_WASAPI_Free");
  if (!wasapiOpen_) return BASS_ERROR_INIT;
  if (wasapiRunning_) announceChannel(BASS_WASAPI_CHANNEL, nullptr);
  // The callback pointer may stay set, because feed() looks at it only while wasapiRunning_ is
  // true.
  wasapiRunning_ = wasapiOpen_ = false;
  wasapiRing_.reset();
  return BASS_OK;
}

}  // namespace audio
