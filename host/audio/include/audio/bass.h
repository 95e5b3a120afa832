#pragma once
// The audio capture library under the operation names the host uses: version check, output and
// recording start-up, recording devices and their inputs, WASAPI-style capture devices, and the
// capture whose channel feeds the plug-in engine.
//
// On Linux these run on the desktop's sound server through libpulse (PulseAudio, or PipeWire's
// PulseAudio server):
//   - recording devices are the server's sources that are not monitors, in server order;
//   - the inputs of the current recording device are its ports; "on" is the active port;
//   - the WASAPI list is every source: the non-monitor sources first, then the monitors of the
//     outputs (what the desktop is playing). Each has BASS_DEVICE_INPUT | BASS_DEVICE_ENABLED;
//     BASS_DEVICE_DEFAULT marks the default source and the monitor of the default output, and
//     the monitor is listed later, so a reader that keeps the last default picks the monitor.
//
// Threads: call these from any one thread at a time (the host's main thread). Capture runs on
// libpulse's own thread into a lock-free ring that the engine reads on its rendering thread.
// Stopping or freeing a capture destroys its ring: do it on the rendering thread or once
// rendering has stopped. Every operation returns after the server has answered; a server that
// has gone away fails at once (BASS_ERROR_DRIVER), one that stops answering after 5 s
// (BASS_ERROR_TIMEOUT).
//
// Failure: an operation that fails returns 0 (or null, or -1 for BASS_RecordGetInput) and sets
// the calling thread's error code, which BASS_ErrorGetCode returns; success sets it to BASS_OK.
// Text is UTF-8. Names handed out stay valid until the process ends.
//
// The operations forward to the current audio::CaptureBackend (audio/capture_backend.h), the
// libpulse one unless a test installed another.
#include <cstdint>

#include "engine/audio_source.h"

using HRECORD = uint32_t;  // a recording channel handle; also the engine channel of its capture

// The one capture format, the engine's: 44100 Hz, stereo. Callers pass these as `freq` and
// `chans`; any other format fails with BASS_ERROR_FORMAT.
inline constexpr uint32_t CaptureSampleRate = engine::SourceSampleRate;  // Hz
inline constexpr uint32_t CaptureChannelCount = 2;

// The engine channel of the WASAPI capture; recording handles are never 0 or 1.
inline constexpr uint32_t BASS_WASAPI_CHANNEL = 1;

// BASS_GetVersion: major version in bits 24-31, minor in 16-23.
inline constexpr uint32_t BASS_VERSION = 0x02040000;

// Error codes (BASS_ErrorGetCode).
inline constexpr int BASS_OK = 0;
inline constexpr int BASS_ERROR_DRIVER = 3;    // no sound server, or the connection was lost
inline constexpr int BASS_ERROR_HANDLE = 5;    // not a running recording channel
inline constexpr int BASS_ERROR_FORMAT = 6;    // capture format other than CaptureSampleRate stereo
inline constexpr int BASS_ERROR_INIT = 8;      // the device (output, recording, WASAPI) is not open
inline constexpr int BASS_ERROR_START = 9;     // the capture stream could not be started
inline constexpr int BASS_ERROR_ALREADY = 14;  // already open or already started
inline constexpr int BASS_ERROR_ILLPARAM = 20; // index past the last input, or a bad argument
inline constexpr int BASS_ERROR_DEVICE = 23;   // no such device, or the server has no source
inline constexpr int BASS_ERROR_NOTAVAIL = 37; // the server refused to switch the input
inline constexpr int BASS_ERROR_TIMEOUT = 40;  // the server did not answer in time
inline constexpr int BASS_ERROR_UNKNOWN = -1;

// Device flags (BASS_DEVICEINFO and BASS_WASAPI_DEVICEINFO).
inline constexpr uint32_t BASS_DEVICE_ENABLED = 1;
inline constexpr uint32_t BASS_DEVICE_DEFAULT = 2;
inline constexpr uint32_t BASS_DEVICE_INPUT = 0x10;
inline constexpr uint32_t BASS_DEVICE_LOOPBACK = 0x8;  // WASAPI list: a monitor of an output

// Input flags (BASS_RecordGetInput / BASS_RecordSetInput).
inline constexpr uint32_t BASS_INPUT_OFF = 0x10000;
inline constexpr uint32_t BASS_INPUT_ON = 0x20000;

// WASAPI device types (BASS_WASAPI_DEVICEINFO::type), from the kind of the device's active port.
inline constexpr uint32_t BASS_WASAPI_TYPE_NETWORKDEVICE = 0;
inline constexpr uint32_t BASS_WASAPI_TYPE_SPEAKERS = 1;
inline constexpr uint32_t BASS_WASAPI_TYPE_LINELEVEL = 2;
inline constexpr uint32_t BASS_WASAPI_TYPE_HEADPHONES = 3;
inline constexpr uint32_t BASS_WASAPI_TYPE_MICROPHONE = 4;
inline constexpr uint32_t BASS_WASAPI_TYPE_HEADSET = 5;
inline constexpr uint32_t BASS_WASAPI_TYPE_DIGITAL = 7;
inline constexpr uint32_t BASS_WASAPI_TYPE_SPDIF = 8;
inline constexpr uint32_t BASS_WASAPI_TYPE_HDMI = 9;
inline constexpr uint32_t BASS_WASAPI_TYPE_UNKNOWN = 10;

// BASS_WASAPI_Init flags: shared mode is the only mode here.
inline constexpr uint32_t BASS_WASAPI_AUTOFORMAT = 2;
inline constexpr uint32_t BASS_WASAPI_BUFFER = 4;

struct BASS_DEVICEINFO {
  const char* name;    // shown in the device list
  const char* driver;  // the server's name of the source
  uint32_t flags;      // BASS_DEVICE_ENABLED, BASS_DEVICE_DEFAULT (the server's default source)
};

struct BASS_WASAPI_DEVICEINFO {
  const char* name;    // shown in the device list
  const char* id;      // the server's name of the source
  uint32_t type;       // BASS_WASAPI_TYPE_*
  uint32_t flags;      // BASS_DEVICE_*
  float minperiod;     // seconds: the capture fragment the layer asks for
  float defperiod;     // seconds
  uint32_t mixfreq;    // Hz, the source's own rate
  uint32_t mixchans;   // the source's own channel count
};

// Capture callback of BASS_WASAPI_Init: called on libpulse's thread with every block of
// captured 32-bit float stereo samples (length in bytes). Its result is not used: capture goes on.
using WASAPIPROC = uint32_t (*)(void* buffer, uint32_t length, void* user);
// Recording callback of BASS_RecordStart. Not supported: capture goes to the engine channel.
using RECORDPROC = int (*)(HRECORD handle, const void* buffer, uint32_t length, void* user);

uint32_t BASS_GetVersion();
int BASS_ErrorGetCode();

// Output. device -1: the default output (needs a running sound server); 0: no sound (always
// succeeds). freq, flags, win and clsid are accepted and not used.
int BASS_Init(int device, uint32_t freq, uint32_t flags, void* win, const void* clsid);
// Closes the output; with recording and WASAPI closed too, the server connection ends.
int BASS_Free();

// Recording. device -1: the server's default source (it may be a monitor); k >= 0: recording
// device k. Fails when there is no server or the server has no source at all.
int BASS_RecordInit(int device);
// Makes a device current for the input operations (-1: the default source). Needs a prior
// BASS_RecordInit.
int BASS_RecordSetDevice(int device);
// Non-zero while recording device `device` exists; fills `info`.
int BASS_RecordGetDeviceInfo(int device, BASS_DEVICEINFO* info);
// Name of input `input` of the current recording device, or null after the last one.
const char* BASS_RecordGetInputName(int input);
// Flags of input `input` (BASS_INPUT_OFF unless it is the active port), or (uint32_t)-1 on
// failure. `volume` (may be null) receives the device's volume, 0..1.
uint32_t BASS_RecordGetInput(int input, float* volume);
// BASS_INPUT_ON makes the input the active port. BASS_INPUT_OFF succeeds and changes nothing:
// a device always has one active port. The volume is left to the desktop's mixer. Returns 0 once
// `input` is past the last input.
int BASS_RecordSetInput(int input, uint32_t flags, float volume);
// Starts capturing the current recording device at CaptureSampleRate, stereo; returns the
// channel handle, registered with the engine, or 0. `proc` must be null.
HRECORD BASS_RecordStart(uint32_t freq, uint32_t chans, uint32_t flags, RECORDPROC proc,
                         void* user);
// Stops a recording channel and removes it from the engine.
int BASS_ChannelStop(uint32_t handle);
// Stops every recording channel and closes recording.
int BASS_RecordFree();

// WASAPI-style capture of any source, monitors included.
// Non-zero while device `device` exists; fills `info`.
int BASS_WASAPI_GetDeviceInfo(int device, BASS_WASAPI_DEVICEINFO* info);
// Opens a capture of device `device` (-1: the last default device) at CaptureSampleRate, stereo,
// into the kept buffer. flags, buffer and period (seconds) are accepted; fragments are about
// 10 ms.
int BASS_WASAPI_Init(int device, uint32_t freq, uint32_t chans, uint32_t flags, float buffer,
                     float period, WASAPIPROC proc, void* user);
// Starts the capture; engine channel BASS_WASAPI_CHANNEL then delivers it.
int BASS_WASAPI_Start();
// Pauses the capture; the engine channel is removed.
int BASS_WASAPI_Stop(int reset);
// Closes the capture.
int BASS_WASAPI_Free();
