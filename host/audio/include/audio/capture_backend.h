#pragma once
// What stands behind the BASS_* operations of audio/bass.h: the libpulse backend in the product,
// a fake in tests (target kelvara_audio_fake, "fake_capture_backend.h").
//
// Each operation returns BASS_OK or a BASS_ERROR_* code; the BASS_* functions turn that into
// their return value and the thread's error code. Device and input numbers are the ones the
// BASS_* caller passed. Calls come one at a time (the BASS_* layer serialises them).
#include <cstdint>
#include <string>

#include "audio/bass.h"

namespace engine {
class AudioSource;
}

namespace audio {

struct RecordDeviceInfo {
  std::string name;
  std::string driver;
  uint32_t flags = 0;
};

struct WasapiDeviceInfo {
  std::string name;
  std::string id;
  uint32_t type = BASS_WASAPI_TYPE_UNKNOWN;
  uint32_t flags = 0;
  float minPeriod = 0;  // seconds
  float defPeriod = 0;  // seconds
  uint32_t mixFreq = 0;
  uint32_t mixChans = 0;
};

class CaptureBackend {
 public:
  virtual ~CaptureBackend() = default;

  virtual int init(int device) = 0;
  virtual int free() = 0;

  virtual int recordInit(int device) = 0;
  virtual int recordSetDevice(int device) = 0;
  virtual int recordGetDeviceInfo(int device, RecordDeviceInfo& info) = 0;
  virtual int recordGetInputName(int input, std::string& name) = 0;
  virtual int recordGetInput(int input, uint32_t& flags, float& volume) = 0;
  virtual int recordSetInput(int input, uint32_t flags, float volume) = 0;
  // On success `handle` is a new channel (>= 2) already announced through announceChannel().
  virtual int recordStart(uint32_t freq, uint32_t chans, HRECORD& handle) = 0;
  virtual int channelStop(uint32_t handle) = 0;
  virtual int recordFree() = 0;

  virtual int wasapiGetDeviceInfo(int device, WasapiDeviceInfo& info) = 0;
  virtual int wasapiInit(int device, uint32_t freq, uint32_t chans, WASAPIPROC proc,
                         void* user) = 0;
  virtual int wasapiStart() = 0;
  virtual int wasapiStop() = 0;
  virtual int wasapiFree() = 0;
};

// The backend the BASS_* operations use. Installing null restores the libpulse backend (created
// on first use, kept until the process ends). The caller keeps ownership of what it installs and
// must reinstall null before destroying it. Not to be called while BASS_* calls are running.
void installBackend(CaptureBackend* backend);
CaptureBackend& currentBackend();

// Where capture channels are announced: the engine's channel table unless replaced. A null
// source removes the channel. Tests install a recorder; null restores the engine's table.
using ChannelRegistrar = void (*)(uint32_t channel, engine::AudioSource* source);
void installChannelRegistrar(ChannelRegistrar registrar);
void announceChannel(uint32_t channel, engine::AudioSource* source);

}  // namespace audio
