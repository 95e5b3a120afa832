/*
 * Reads the stored capture choice, opens it through BASS and runs the plug-in inside a cross-fade.
 * readCaptureChoice only asks about devices; openCapture acts on its result and sets the channel
 * that the destructor stops. Both start methods replace the fade before they open a plug-in.
 */
#include "saver_session.h"

#include <cstdio>

#include "audio/bass.h"
#include "chosen_plugin.h"
#include "settings/wasapi_devices.h"

namespace host {
namespace {

// Returning 1 keeps the WASAPI device running; 0 would stop it. The block can be ignored because
// BASS_WASAPI_BUFFER keeps the samples for later reading.
uint32_t ignoreCapturedBlock(void*, uint32_t, void*) { return 1; }

int chooseWASAPIDevice(const SettingsFile& file) {
  const WASAPIInputDevices devices = listWASAPIInputDevices();
  const std::string stored =
      file.readString(settings_keys::AudioDeviceWASAPI, devices.defaultName);
  // The whole list is searched for the stored name before the default gets its turn, so a stored
  // name in last place still beats a default in first.
  for (const std::string& wanted : {stored, devices.defaultName}) {
    for (size_t item = 0; item < devices.names.size(); ++item)
      if (devices.names[item] == wanted) return devices.numbers[item];
  }
  return 0;
}

}  // namespace

CaptureChoice readCaptureChoice(const SettingsFile& file) {
  namespace keys = settings_keys;
  CaptureChoice choice;
  if (file.readBool(keys::UseWASAPI, true)) {
    choice.method = CaptureChoice::Method::WASAPI;
    choice.wasapiDevice = chooseWASAPIDevice(file);
  } else if (file.readBool(keys::UseDirectSound, false)) {
    choice.method = CaptureChoice::Method::DirectSound;
    // The dialog's device list is "Default audio device" and then the recording devices.
    const int32_t device = file.readInteger(keys::AudioDevice, 0);
    BASS_DEVICEINFO info{};
    // Entry 0 passes without a query and becomes -1; entry 3 is looked up and opened as device 2.
    // A negative entry never reaches BASS and gives -2.
    const bool listed = device == 0 || (device > 0 && BASS_RecordGetDeviceInfo(device - 1, &info));
    choice.recordingDevice = listed ? device - 1 : -2;
    const int32_t input = file.readInteger(keys::Channel, 0);
    choice.input = input >= 0 && BASS_RecordGetInputName(input) ? input : -1;
  }
  return choice;
}

SaverSession::~SaverSession() {
  // The plug-ins go first: ending them saves their settings.
  fade_.reset();
  BASS_ChannelStop(channel_);
}

std::string SaverSession::openCapture(const CaptureChoice& choice, void* window) {
  switch (choice.method) {
    case CaptureChoice::Method::DirectSound:
      BASS_RecordInit(choice.recordingDevice);
      // The call itself ends the loop: it fails at the first number BASS does not accept.
      for (int n = 0; BASS_RecordSetInput(n, BASS_INPUT_OFF, 1.0f); ++n) {
      }
      BASS_RecordSetInput(choice.input, BASS_INPUT_ON, 1.0f);
      // Without a callback, BASS holds the recorded data in the channel's buffer until it is read.
      channel_ = BASS_RecordStart(CaptureSampleRate, CaptureChannelCount, 0, nullptr, nullptr);
      return {};
    case CaptureChoice::Method::WASAPI: {
      std::string message;
      BASS_Init(0, CaptureSampleRate, 0, window, nullptr);
      if (!BASS_WASAPI_Init(choice.wasapiDevice, CaptureSampleRate, CaptureChannelCount,
                            BASS_WASAPI_AUTOFORMAT | BASS_WASAPI_BUFFER, 0.25f, 0.1f,
                            ignoreCapturedBlock, nullptr)) {
        // The code is fetched before BASS_WASAPI_Start, since the next BASS call replaces it.
        message = "Error while initializing WASAPI device.\r\nBASS error code: " +
                  std::to_string(BASS_ErrorGetCode());
      }
      BASS_WASAPI_Start();
      channel_ = BASS_WASAPI_CHANNEL;
      return message;
    }
    case CaptureChoice::Method::None:
      break;
  }
  return {};
}

void SaverSession::newFade(int width, int height) {
  fade_.reset();  // the plug-in shown so far saves its settings before the next one reads them
  fade_ = std::make_unique<runner::CrossFade>(
      runner::Placement::OwnProcess, width, height,
      [](const std::string& line) { std::fprintf(stderr, "ssKelvara: %s\n", line.c_str()); });
  // A plug-in late for a frame during a fade does not hold back the window's picture.
  fade_->setMixWaitMs(runner::CrossFade::LiveMixWaitMs);
  fade_->setAfterDropWords(afterDropWords_);
}

bool SaverSession::startPlugin(const SettingsFile& file, const std::string& pluginRoot,
                               int width, int height) {
  newFade(width, height);
  std::string error, fileName;
  auto opened = openChosenPlugin(file, pluginRoot, width, height, error, fileName);
  // An empty optional means no plug-in was listed, which counts as success; an optional holding
  // null means the chosen one failed.
  if (!opened) return true;
  if (!*opened) std::fprintf(stderr, "ssKelvara: cannot start the plug-in: %s\n", error.c_str());
  // Noted before the move below takes the pointer away.
  const bool started = *opened != nullptr;
  fade_->adopt(std::move(*opened), fileName);
  return started;
}

bool SaverSession::startPluginFile(const std::string& fileName, int width, int height) {
  // Comes before startSaverPlugin: when the same file restarts at a new size, its old instance
  // must have saved its settings first.
  newFade(width, height);
  std::string error;
  auto plugin = startSaverPlugin(fileName, width, height, error);
  if (!plugin)
    std::fprintf(stderr, "ssKelvara: cannot start %s: %s\n", fileName.c_str(), error.c_str());
  const bool started = plugin != nullptr;
  fade_->adopt(std::move(plugin), fileName);
  return started;
}

}  // namespace host
