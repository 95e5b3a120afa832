/*
 * Gives the renderer one engine channel to read, fed either by a looped audio file or by a live
 * capture. openFile registers its clip under a fixed channel number, and channel() prefers that
 * clip over a capture. Both ways of starting a capture first end the running one through
 * stopCapture, which goes by wasapi_ to know whether the process-wide device must be closed too.
 */
#include "viewer_audio.h"

#include <algorithm>
#include <cmath>

#include "audio/bass.h"
#include "engine/audio_source.h"
#include "settings/settings_file.h"
#include "settings/wasapi_devices.h"

namespace viewer {
namespace {

// The engine channel of the file's analysis; far from the recording handles and from 1 (WASAPI).
constexpr uint32_t FileChannel = 0x4B454C56;

}  // namespace

ViewerAudio::~ViewerAudio() {
  // The engine was given a plain pointer to the clip, and members are destroyed only after this
  // body, so the channel is withdrawn first.
  if (clip_) engine::registerChannel(FileChannel, nullptr);
  stopCapture();
  if (serverOpen_) {
    BASS_RecordFree();
    BASS_Free();
  }
}

bool ViewerAudio::openFile(const std::string& path, std::string& error) {
  std::vector<float> samples;
  if (!engine::loadAudioFile(path, samples, error)) return false;
  if (samples.empty()) {
    error = "\"" + path + "\" holds no sound";
    return false;
  }
  clip_ = std::make_unique<engine::ClipSource>(std::move(samples));
  engine::registerChannel(FileChannel, clip_.get());
  // Without a slash find_last_of gives npos, and adding 1 wraps to 0, so the whole path becomes
  // the name.
  fileName_ = path.substr(path.find_last_of('/') + 1);
  return true;
}

bool ViewerAudio::openServer(std::string& error) {
  if (serverOpen_) return true;
  if (!BASS_Init(-1, CaptureSampleRate, 0, nullptr, nullptr)) {
    error = "no sound server to capture from (audio error " + std::to_string(BASS_ErrorGetCode()) + ")";
    return false;
  }
  if (!BASS_RecordInit(-1)) {
    error = "the sound server has no recording device (audio error " +
            std::to_string(BASS_ErrorGetCode()) + ")";
    // The error code is read before this call, which sets its own. Closing the output again lets a
    // later openServer start afresh.
    BASS_Free();
    return false;
  }
  serverOpen_ = true;
  return true;
}

uint32_t ViewerAudio::channel() const {
  if (clip_) return FileChannel;
  return capture_ ? capture_->captureChannel() : 0;
}

std::string ViewerAudio::startStoredCapture() {
  stopCapture();
  const host::CaptureChoice choice = host::readCaptureChoice(host::SettingsFile());
  capture_ = std::make_unique<host::SaverSession>();
  const std::string message = capture_->openCapture(choice, nullptr);
  wasapi_ = choice.method == host::CaptureChoice::Method::WASAPI;
  // Stays -1 when the stored device is not in the list, so nextDevice then starts at item 0.
  deviceItem_ = -1;
  if (wasapi_) {
    const auto numbers = host::listWASAPIInputDevices().numbers;
    const auto found = std::find(numbers.begin(), numbers.end(), choice.wasapiDevice);
    if (found != numbers.end()) deviceItem_ = static_cast<int>(found - numbers.begin());
  }
  return message;
}

std::string ViewerAudio::startDefaultDevice() {
  return startDeviceItem(std::max(host::listWASAPIInputDevices().defaultItem, 0));
}

std::string ViewerAudio::startDeviceItem(int item) {
  const host::WASAPIInputDevices devices = host::listWASAPIInputDevices();
  // Returning before stopCapture leaves a running capture alone.
  if (devices.numbers.empty()) return "No capture device";
  stopCapture();
  const int count = static_cast<int>(devices.numbers.size());
  // In C++ % keeps the sign, so count is added: with 3 devices, item 3 becomes 0 and item -1
  // becomes 2.
  deviceItem_ = (item % count + count) % count;
  host::CaptureChoice choice;
  choice.method = host::CaptureChoice::Method::WASAPI;
  choice.wasapiDevice = devices.numbers[deviceItem_];
  capture_ = std::make_unique<host::SaverSession>();
  wasapi_ = true;
  const std::string& name = devices.names[deviceItem_];
  // deviceItem_ keeps the failed item, so nextDevice moves on past it.
  if (!capture_->openCapture(choice, nullptr).empty()) return "Cannot capture " + name;
  return "Capture: " + name;
}

void ViewerAudio::stopCapture() {
  capture_.reset();  // stops its channel
  // The WASAPI-style capture is one per process: closed so that another device can open.
  if (wasapi_) BASS_WASAPI_Free();
  wasapi_ = false;
}

void ViewerAudio::setTime(int64_t elapsedMs) {
  if (!clip_) return;
  const double duration = clip_->durationMs();
  // A 10000 ms clip at 25000 ms elapsed stands at 5000; fmod by a zero duration would give NaN.
  clip_->setTime(duration > 0 ? std::fmod(static_cast<double>(elapsedMs), duration) : 0);
}

}  // namespace viewer
