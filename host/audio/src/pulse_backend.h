#pragma once
// The product's capture backend: the BASS_* operations on the desktop's sound server.
//
// One server connection serves output, recording and WASAPI capture: it opens with the first of
// them and closes when all three are closed again. Device lists are read fresh from the server
// at every call, so they follow devices that come and go.
//
// While a capture is open, a watcher thread keeps it delivering: when the server goes away (a
// restart after an update or a suspend) or the captured source vanishes, it connects again with
// growing pauses (0.1 s doubling up to 0.5 s) and moves the captures, with their channels and
// rings, to the new connection. Until then the channels read as silence.
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "audio/capture_backend.h"
#include "capture_stream.h"
#include "pulse_connection.h"

namespace audio {

class PulseBackend final : public CaptureBackend {
 public:
  PulseBackend();
  ~PulseBackend() override;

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
  int openConnection();
  void closeConnectionIfUnused();
  // Reads the server's state, over a short-lived connection when none is open.
  int readServer(ServerSnapshot& server);
  // The current recording device as it is now.
  int readRecordSource(ServerSnapshot& server, const SourceEntry*& source);

  std::vector<CaptureStream*> captures();
  // Starts the watcher once a capture is open; it idles while none is.
  void watchCaptures();
  void keepCapturesDelivering();
  // With mutex_ held: true when every capture delivers; otherwise tries once to make them (on a
  // new connection when the old one is gone).
  bool repairCaptures(std::unique_lock<std::mutex>& lock);

  // Serialises the BASS_* calls with the watcher.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread watcher_;
  bool stopWatching_ = false;

  std::unique_ptr<PulseConnection> connection_;
  bool outputOpen_ = false;
  bool noSoundOpen_ = false;
  std::set<int> recordDevicesOpen_;
  std::string recordSource_;  // the current recording device's server name
  HRECORD nextHandle_ = 2;    // 0 is failure, 1 the WASAPI channel
  std::map<HRECORD, std::unique_ptr<CaptureStream>> recordings_;
  std::unique_ptr<CaptureStream> wasapi_;
  bool wasapiRunning_ = false;
};

// The backend the BASS_* operations use when no other is installed; never destroyed, since a
// capture may run until the process ends.
CaptureBackend& pulseBackend();

}  // namespace audio
