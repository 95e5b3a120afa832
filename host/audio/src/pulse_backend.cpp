/*
 * Carries out the output, recording and WASAPI calls against the sound server and keeps open
 * captures running through a watcher thread. Opening a capture puts a CaptureStream on the shared
 * connection and wakes the watcher; its ring is announced as a channel while it runs, and
 * withdrawn before the stream is destroyed. Recording goes from recordInit through recordStart to
 * channelStop or recordFree, WASAPI from init through start and stop to free. mutex_ guards the
 * shared state, but the watcher gives it up while it sleeps or connects, so what it knew before
 * such a point may no longer hold.
 */
#include "pulse_backend.h"

#include <algorithm>
#include <chrono>

namespace audio {

namespace {
// How often the watcher looks at healthy captures, and its pauses between repair attempts:
// FirstRetry doubling up to LastRetry. With at most 0.5 s between attempts (a failed connect to
// a missing socket costs microseconds) the picture follows the music again within about a
// second of the server coming back.
constexpr std::chrono::milliseconds WatchInterval{250};
constexpr std::chrono::milliseconds FirstRetry{100};
constexpr std::chrono::milliseconds LastRetry{500};
}  // namespace

PulseBackend::PulseBackend() = default;

// The flag is set under the mutex so the watcher cannot miss it between checking and sleeping. The
// join happens without the mutex, which the watcher needs to wake up and leave its loop. Only then
// are the channels withdrawn and the captures destroyed, while connection_ still exists.
PulseBackend::~PulseBackend() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopWatching_ = true;
  }
  wake_.notify_all();
  if (watcher_.joinable()) watcher_.join();
  for (auto& [handle, capture] : recordings_) announceChannel(handle, nullptr);
  if (wasapiRunning_) announceChannel(BASS_WASAPI_CHANNEL, nullptr);
  recordings_.clear();
  wasapi_.reset();
}

// The pointers hold only while mutex_ stays locked, since a stop or free call may destroy a
// capture. A paused WASAPI capture is listed too.
std::vector<CaptureStream*> PulseBackend::captures() {
  std::vector<CaptureStream*> open;
  for (auto& [handle, capture] : recordings_) open.push_back(capture.get());
  if (wasapi_) open.push_back(wasapi_.get());
  return open;
}

void PulseBackend::watchCaptures() {
  // The thread starts with the first capture and is kept for later ones; the notify ends its idle
  // wait.
  if (!watcher_.joinable()) watcher_ = std::thread([this] { keepCapturesDelivering(); });
  wake_.notify_all();
}

// Holds mutex_ except inside the waits and while repairCaptures() connects. Failed repairs are
// followed by pauses of 100, 200, 400, 500 and then 500 ms again; one success sets the pause back
// to 100.
void PulseBackend::keepCapturesDelivering() {
  std::unique_lock<std::mutex> lock(mutex_);
  std::chrono::milliseconds pause = FirstRetry;
  while (!stopWatching_) {
    if (captures().empty()) {
      wake_.wait(lock, [this] { return stopWatching_ || !captures().empty(); });
      continue;
    }
    if (repairCaptures(lock)) {
      pause = FirstRetry;
      // The condition here is only stopWatching_, so a newly opened capture does not cut the pause
      // short, while the destructor does.
      wake_.wait_for(lock, WatchInterval, [this] { return stopWatching_; });
    } else {
      wake_.wait_for(lock, pause, [this] { return stopWatching_; });
      pause = std::min(2 * pause, LastRetry);
    }
  }
}

bool PulseBackend::repairCaptures(std::unique_lock<std::mutex>& lock) {
  std::vector<CaptureStream*> broken;
  for (CaptureStream* capture : captures())
    if (!capture->delivering()) broken.push_back(capture);
  if (broken.empty()) return true;
  if (connection_ && connection_->alive()) {
    // The server is there but a source is not (yet): open it again by name.
    bool all = true;
    // reopen() stands before the && so that each broken capture gets its attempt even after an
    // earlier one failed.
    for (CaptureStream* capture : broken) all = capture->reopen() == BASS_OK && all;
    return all;
  }
  // A new connection, made without holding up the BASS_* calls: connecting to a server that is
  // not there fails at once, one that hangs only after PulseConnection::ReplyTimeoutMs.
  lock.unlock();
  auto fresh = std::make_unique<PulseConnection>();
  const bool connected = fresh->connect() == BASS_OK;
  lock.lock();
  // The mutex was free while connecting, so captures may have been closed or opened since. The
  // pointers in `broken` must not be used any more, and captures() is asked again below. An unused
  // new connection is dropped on return.
  if (!connected || stopWatching_ || captures().empty()) return false;
  bool all = true;
  // Each capture moves, not just those found broken, because the old connection is destroyed right
  // after. One whose source is not there yet makes the result false, and the next round tries it
  // with reopen().
  for (CaptureStream* capture : captures()) all = capture->moveTo(*fresh) == BASS_OK && all;
  connection_ = std::move(fresh);  // the old one has no stream left
  return all;
}

int PulseBackend::openConnection() {
  // A connection the server dropped is replaced here only when no capture depends on it; the
  // watcher moves captures. A failed attempt keeps the old one, so connection_ stays set.
  if (connection_ && connection_->alive()) return BASS_OK;
  if (connection_ && !captures().empty()) return BASS_ERROR_DRIVER;
  // Connected in a local first, so connection_ only ever receives a connection that was accepted.
  auto connection = std::make_unique<PulseConnection>();
  const int result = connection->connect();
  if (result != BASS_OK) return result;
  connection_ = std::move(connection);
  return BASS_OK;
}

// recordings_ needs no test of its own: recordStart() demands an open recording device, and
// recordFree() clears recordings and devices together.
void PulseBackend::closeConnectionIfUnused() {
  if (!outputOpen_ && recordDevicesOpen_.empty() && !wasapi_) connection_.reset();
}

int PulseBackend::readServer(ServerSnapshot& server) {
  if (connection_) return connection_->snapshot(server);
  PulseConnection shortLived;
  const int result = shortLived.connect();
  return result == BASS_OK ? shortLived.snapshot(server) : result;
}

// `source` points into `server`, so the caller has to keep the snapshot as long as it uses the
// source. An open recording device implies that connection_ is set. A device unplugged since it
// was chosen gives BASS_ERROR_DEVICE.
int PulseBackend::readRecordSource(ServerSnapshot& server, const SourceEntry*& source) {
  if (recordDevicesOpen_.empty()) return BASS_ERROR_INIT;
  const int result = connection_->snapshot(server);
  if (result != BASS_OK) return result;
  source = findSource(server, recordSource_);
  return source ? BASS_OK : BASS_ERROR_DEVICE;
}

// Device 0 and device -1 have separate flags and can both be open; opening the same one twice is
// an error. Only -1 needs the server.
int PulseBackend::init(int device) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (device == 0) {  // no sound: nothing to open
    if (noSoundOpen_) return BASS_ERROR_ALREADY;
    noSoundOpen_ = true;
    return BASS_OK;
  }
  if (device != -1) return BASS_ERROR_DEVICE;
  if (outputOpen_) return BASS_ERROR_ALREADY;
  const int result = openConnection();
  if (result != BASS_OK) return result;
  outputOpen_ = true;
  return BASS_OK;
}

// Closes both kinds of output at once. The connection stays if recording or WASAPI still uses it.
int PulseBackend::free() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!outputOpen_ && !noSoundOpen_) return BASS_ERROR_INIT;
  outputOpen_ = noSoundOpen_ = false;
  closeConnectionIfUnused();
  return BASS_OK;
}

int PulseBackend::recordInit(int device) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Compared by the number given, so -1 and the default device's own number count as two devices.
  if (recordDevicesOpen_.count(device)) return BASS_ERROR_ALREADY;
  int result = openConnection();
  ServerSnapshot server;
  if (result == BASS_OK) result = connection_->snapshot(server);
  const SourceEntry* source = result == BASS_OK ? recordingDevice(server, device) : nullptr;
  if (result == BASS_OK && !source) result = BASS_ERROR_DEVICE;
  if (result != BASS_OK) {
    // Closes a connection opened just for this call; one that output, recording or WASAPI holds is
    // kept.
    closeConnectionIfUnused();
    return result;
  }
  recordDevicesOpen_.insert(device);
  // Stored by name because the numbers shift when devices come and go.
  recordSource_ = source->name;
  return BASS_OK;
}

int PulseBackend::recordSetDevice(int device) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Any device may become current once recording is open: opening a source costs nothing here
  // until a capture starts, and the input list must follow the chosen device.
  if (recordDevicesOpen_.empty()) return BASS_ERROR_INIT;
  ServerSnapshot server;
  const int result = connection_->snapshot(server);
  if (result != BASS_OK) return result;
  const SourceEntry* source = recordingDevice(server, device);
  if (!source) return BASS_ERROR_DEVICE;
  recordDevicesOpen_.insert(device);
  // Applies to later recordStart() and input calls. A running capture keeps the source it was
  // opened with.
  recordSource_ = source->name;
  return BASS_OK;
}

int PulseBackend::recordGetDeviceInfo(int device, RecordDeviceInfo& info) {
  std::lock_guard<std::mutex> lock(mutex_);
  ServerSnapshot server;
  const int result = readServer(server);
  if (result != BASS_OK) return result;
  const std::vector<const SourceEntry*> devices = recordingDevices(server);
  // Unlike recordInit(), -1 is refused here: this call serves listing by number.
  if (device < 0 || static_cast<size_t>(device) >= devices.size()) return BASS_ERROR_DEVICE;
  info = recordDeviceInfo(server, *devices[device]);
  return BASS_OK;
}

int PulseBackend::recordGetInputName(int input, std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  ServerSnapshot server;
  const SourceEntry* source = nullptr;
  const int result = readRecordSource(server, source);
  if (result != BASS_OK) return result;
  if (input < 0 || static_cast<size_t>(input) >= source->ports.size()) return BASS_ERROR_ILLPARAM;
  name = source->ports[input].description;
  return BASS_OK;
}

int PulseBackend::recordGetInput(int input, uint32_t& flags, float& volume) {
  std::lock_guard<std::mutex> lock(mutex_);
  ServerSnapshot server;
  const SourceEntry* source = nullptr;
  const int result = readRecordSource(server, source);
  if (result != BASS_OK) return result;
  if (input < 0 || static_cast<size_t>(input) >= source->ports.size()) return BASS_ERROR_ILLPARAM;
  flags = inputFlags(*source, input);
  volume = source->volume;
  return BASS_OK;
}

int PulseBackend::recordSetInput(int input, uint32_t flags, float) {
  std::lock_guard<std::mutex> lock(mutex_);
  ServerSnapshot server;
  const SourceEntry* source = nullptr;
  const int result = readRecordSource(server, source);
  if (result != BASS_OK) return result;
  if (input < 0 || static_cast<size_t>(input) >= source->ports.size()) return BASS_ERROR_ILLPARAM;
  // Without BASS_INPUT_ON, or for the port already active, this succeeds and sends the server
  // nothing. The volume argument is ignored.
  if (!(flags & BASS_INPUT_ON) || input == source->activePort) return BASS_OK;
  return connection_->setSourcePort(source->name, source->ports[input].name);
}

int PulseBackend::recordStart(uint32_t freq, uint32_t chans, HRECORD& handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (recordDevicesOpen_.empty()) return BASS_ERROR_INIT;
  // The ring holds one fixed format, so a different rate or channel count is refused and not
  // converted.
  if (freq != CaptureSampleRate || chans != CaptureChannelCount) return BASS_ERROR_FORMAT;
  auto capture = std::make_unique<CaptureStream>(*connection_, nullptr, nullptr);
  const int result = capture->open(recordSource_, false);
  if (result != BASS_OK) return result;
  // A handle number is used up only after the open succeeded, and numbers are not reused after a
  // stop.
  handle = nextHandle_++;
  // The ring's address stays valid after the move below: the map takes over the pointer, and the
  // stream itself stays where it is.
  announceChannel(handle, &capture->ring());
  recordings_[handle] = std::move(capture);
  watchCaptures();
  return BASS_OK;
}

int PulseBackend::channelStop(uint32_t handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = recordings_.find(handle);
  if (found == recordings_.end()) return BASS_ERROR_HANDLE;
  // Withdrawn before the erase, which frees the ring the channel points to.
  announceChannel(handle, nullptr);
  recordings_.erase(found);
  return BASS_OK;
}

int PulseBackend::recordFree() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (recordDevicesOpen_.empty()) return BASS_ERROR_INIT;
  for (auto& [handle, capture] : recordings_) announceChannel(handle, nullptr);
  // The captures have to go before the connection they run on, which the last step may close.
  recordings_.clear();
  recordDevicesOpen_.clear();
  recordSource_.clear();
  closeConnectionIfUnused();
  return BASS_OK;
}

int PulseBackend::wasapiGetDeviceInfo(int device, WasapiDeviceInfo& info) {
  std::lock_guard<std::mutex> lock(mutex_);
  ServerSnapshot server;
  const int result = readServer(server);
  if (result != BASS_OK) return result;
  const std::vector<WasapiEntry> list = wasapiDevices(server);
  if (device < 0 || static_cast<size_t>(device) >= list.size()) return BASS_ERROR_DEVICE;
  info = wasapiDeviceInfo(list[device]);
  return BASS_OK;
}

int PulseBackend::wasapiInit(int device, uint32_t freq, uint32_t chans, WASAPIPROC proc,
                             void* user) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (wasapi_) return BASS_ERROR_ALREADY;
  if (freq != CaptureSampleRate || chans != CaptureChannelCount) return BASS_ERROR_FORMAT;
  int result = openConnection();
  ServerSnapshot server;
  if (result == BASS_OK) result = connection_->snapshot(server);
  // After a failed snapshot `server` is still empty and so is the list. `entry` points into this
  // list, which in turn points into `server`.
  const std::vector<WasapiEntry> list = wasapiDevices(server);
  const WasapiEntry* entry = result == BASS_OK ? wasapiDevice(list, device) : nullptr;
  if (result == BASS_OK && !entry) result = BASS_ERROR_DEVICE;
  std::unique_ptr<CaptureStream> capture;
  if (result == BASS_OK) {
    capture = std::make_unique<CaptureStream>(*connection_, proc, user);
    // Opened paused: samples start to flow with wasapiStart().
    result = capture->open(entry->source->name, true);
  }
  if (result != BASS_OK) {
    closeConnectionIfUnused();
    return result;
  }
  wasapi_ = std::move(capture);
  watchCaptures();
  return BASS_OK;
}

int PulseBackend::wasapiStart() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!wasapi_) return BASS_ERROR_INIT;
  if (wasapiRunning_) return BASS_ERROR_ALREADY;
  // Resumed first, so a failure leaves no channel announced and the capture still counts as
  // stopped.
  const int result = wasapi_->setPaused(false);
  if (result != BASS_OK) return result;
  wasapiRunning_ = true;
  announceChannel(BASS_WASAPI_CHANNEL, &wasapi_->ring());
  return BASS_OK;
}

// Stopping a capture that is not running is no error. The stream stays open, so wasapiStart() can
// resume it.
int PulseBackend::wasapiStop() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!wasapi_) return BASS_ERROR_INIT;
  if (wasapiRunning_) announceChannel(BASS_WASAPI_CHANNEL, nullptr);
  wasapiRunning_ = false;
  return wasapi_->setPaused(true);
}

int PulseBackend::wasapiFree() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!wasapi_) return BASS_ERROR_INIT;
  // A capture that was never started, or is stopped, has no announced channel to withdraw.
  if (wasapiRunning_) announceChannel(BASS_WASAPI_CHANNEL, nullptr);
  wasapiRunning_ = false;
  wasapi_.reset();
  closeConnectionIfUnused();
  return BASS_OK;
}

CaptureBackend& pulseBackend() {
  static PulseBackend* const backend = new PulseBackend;
  return *backend;
}

}  // namespace audio
