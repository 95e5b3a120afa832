// The BASS_* operations: argument checks, the thread's error code and name storage around the
// current capture backend.
#include "audio/bass.h"

#include <atomic>
#include <mutex>
#include <unordered_set>

#include "audio/capture_backend.h"
#include "engine/audio_source.h"
#include "pulse_backend.h"

namespace audio {

namespace {

// Null stands for the libpulse backend, so nothing has to be installed before the first call.
// installBackend swaps the pointer without taking callMutex, which is why it must not run
// alongside BASS_* calls.
std::atomic<CaptureBackend*> installedBackend{nullptr};
std::atomic<ChannelRegistrar> installedRegistrar{nullptr};
// The operations may be called from more than one thread; the backends expect one at a time.
std::mutex callMutex;
// Per thread, so one thread's failure cannot replace the code another thread is about to read.
thread_local int lastError = BASS_OK;

// Names handed out as C strings must outlive the call; the set of distinct device and input
// names a desktop shows is small, so each is kept once for the life of the process.
const char* keptName(const std::string& name) {
  // A lock of its own, because the callers reach this function after call() has already released
  // callMutex.
  static std::mutex namesMutex;
  static std::unordered_set<std::string> names;
  std::lock_guard lock(namesMutex);
  // A repeated name yields the element already stored, and an unordered_set keeps its elements in
  // place when it rehashes, so pointers handed out earlier stay valid as the set grows.
  return names.insert(name).first->c_str();
}

}  // namespace

void installBackend(CaptureBackend* backend) { installedBackend.store(backend); }

CaptureBackend& currentBackend() {
  CaptureBackend* backend = installedBackend.load();
  // pulseBackend() is reached only while nothing is installed, so a test with its own backend in
  // place does not touch the libpulse one here.
  return backend ? *backend : pulseBackend();
}

void installChannelRegistrar(ChannelRegistrar registrar) { installedRegistrar.store(registrar); }

void announceChannel(uint32_t channel, engine::AudioSource* source) {
  // Loaded once, so the null check and the call use the same pointer even if another thread
  // replaces the registrar in between.
  const ChannelRegistrar registrar = installedRegistrar.load();
  if (registrar) {
    registrar(channel, source);
  } else {
    engine::registerChannel(channel, source);
  }
}

}  // namespace audio

namespace {

// Runs one backend operation; returns 1 on success, 0 with the error code kept otherwise.
template <typename Operation>
int call(Operation operation) {
  // Held for the whole operation, including any wait for the server, so a second thread queues
  // here meanwhile. The mutex is not recursive: a backend operation must not call back into a
  // BASS_* function that comes through here.
  std::lock_guard lock(audio::callMutex);
  // Stored on success too, so BASS_OK replaces the code of an earlier failure.
  audio::lastError = operation(audio::currentBackend());
  return audio::lastError == BASS_OK ? 1 : 0;
}

// For arguments refused before the backend is asked. It needs no lock since it touches only the
// calling thread's code, and its 0 serves both as "failed" and as the null recording handle.
int fail(int code) {
  audio::lastError = code;
  return 0;
}

}  // namespace

uint32_t BASS_GetVersion() { return BASS_VERSION; }

int BASS_ErrorGetCode() { return audio::lastError; }

int BASS_Init(int device, uint32_t, uint32_t, void*, const void*) {
  return call([&](audio::CaptureBackend& b) { return b.init(device); });
}

int BASS_Free() {
  return call([](audio::CaptureBackend& b) { return b.free(); });
}

int BASS_RecordInit(int device) {
  return call([&](audio::CaptureBackend& b) { return b.recordInit(device); });
}

int BASS_RecordSetDevice(int device) {
  return call([&](audio::CaptureBackend& b) { return b.recordSetDevice(device); });
}

int BASS_RecordGetDeviceInfo(int device, BASS_DEVICEINFO* info) {
  if (!info) return fail(BASS_ERROR_ILLPARAM);
  audio::RecordDeviceInfo found;
  if (!call([&](audio::CaptureBackend& b) { return b.recordGetDeviceInfo(device, found); })) {
    return 0;
  }
  // Reached only on success; after a failure the caller's struct is left as it was.
  info->name = audio::keptName(found.name);
  info->driver = audio::keptName(found.driver);
  info->flags = found.flags;
  return 1;
}

const char* BASS_RecordGetInputName(int input) {
  std::string name;
  if (!call([&](audio::CaptureBackend& b) { return b.recordGetInputName(input, name); })) {
    return nullptr;
  }
  // An input with an empty name gives an empty string here, so null is left to mean failure or the
  // end of the list.
  return audio::keptName(name);
}

uint32_t BASS_RecordGetInput(int input, float* volume) {
  uint32_t flags = 0;
  float level = 0;
  if (!call([&](audio::CaptureBackend& b) { return b.recordGetInput(input, flags, level); })) {
    // All bits are set in this value, BASS_INPUT_ON (0x20000) and BASS_INPUT_OFF (0x10000)
    // included, so a caller must compare with it before testing single flags.
    return static_cast<uint32_t>(-1);
  }
  if (volume) *volume = level;
  return flags;
}

int BASS_RecordSetInput(int input, uint32_t flags, float volume) {
  return call([&](audio::CaptureBackend& b) { return b.recordSetInput(input, flags, volume); });
}

HRECORD BASS_RecordStart(uint32_t freq, uint32_t chans, uint32_t, RECORDPROC proc, void*) {
  // Refused before the backend runs, so no capture is left running behind a failed call.
  if (proc) return fail(BASS_ERROR_ILLPARAM);
  HRECORD handle = 0;
  if (!call([&](audio::CaptureBackend& b) { return b.recordStart(freq, chans, handle); })) {
    return 0;
  }
  return handle;
}

int BASS_ChannelStop(uint32_t handle) {
  return call([&](audio::CaptureBackend& b) { return b.channelStop(handle); });
}

int BASS_RecordFree() {
  return call([](audio::CaptureBackend& b) { return b.recordFree(); });
}

int BASS_WASAPI_GetDeviceInfo(int device, BASS_WASAPI_DEVICEINFO* info) {
  if (!info) return fail(BASS_ERROR_ILLPARAM);
  audio::WasapiDeviceInfo found;
  if (!call([&](audio::CaptureBackend& b) { return b.wasapiGetDeviceInfo(device, found); })) {
    return 0;
  }
  info->name = audio::keptName(found.name);
  info->id = audio::keptName(found.id);
  info->type = found.type;
  info->flags = found.flags;
  info->minperiod = found.minPeriod;
  info->defperiod = found.defPeriod;
  info->mixfreq = found.mixFreq;
  info->mixchans = found.mixChans;
  return 1;
}

int BASS_WASAPI_Init(int device, uint32_t freq, uint32_t chans, uint32_t, float, float,
                     WASAPIPROC proc, void* user) {
  // The flags, buffer length and period stop here; the backend receives only the device, the
  // format and the callback with its user pointer.
  return call(
      [&](audio::CaptureBackend& b) { return b.wasapiInit(device, freq, chans, proc, user); });
}

int BASS_WASAPI_Start() {
  return call([](audio::CaptureBackend& b) { return b.wasapiStart(); });
}

int BASS_WASAPI_Stop(int) {
  return call([](audio::CaptureBackend& b) { return b.wasapiStop(); });
}

int BASS_WASAPI_Free() {
  return call([](audio::CaptureBackend& b) { return b.wasapiFree(); });
}
