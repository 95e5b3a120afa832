#pragma once
// The saver's session: the capture and the chosen plug-in that the saver window shows, built
// from the settings file alone. The settings dialog's model is not involved: it would list every
// device and load every plug-in library just to show their names.
//
// Stored values are read as the dialog's lists read them, so that the saver runs what the
// dialog shows:
//  - method: "Use WASAPI" wins over "Use Direct Sound"; neither set: no capture, channel 0;
//  - recording device: "Audio device" k opens device k - 1 (0, "Default audio device", opens
//    -1); a k outside the dialog's list selects nothing there and opens device -2 (none);
//  - input: "Channel" c is switched on when the input list of the recording device current at
//    start-up holds it (that is the dialog's list); otherwise input -1 (none);
//  - WASAPI device: the first capturing device named "Audio device WASAPI" (default: the
//    default device's name), else the first named like the default device, else device 0;
//  - plug-in: saver/chosen_plugin.h.
//
// Threads: the saver's main thread. Lifetime: destruction frees the plug-ins (which save their
// settings) and then stops the recording channel; recording and output stay open for the
// program to close.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "cross_fade.h"
#include "plugin_runner.h"
#include "settings/settings_file.h"

namespace host {

struct CaptureChoice {
  enum class Method { None, DirectSound, WASAPI };
  Method method = Method::None;
  int recordingDevice = -1;  // for BASS_RecordInit
  int input = -1;            // switched on with BASS_RecordSetInput; -1: none
  int wasapiDevice = 0;      // for BASS_WASAPI_Init
  bool operator==(const CaptureChoice&) const = default;
};

// Reads the capture choice. Asks the audio layer whether the stored recording device and input
// exist (Direct Sound) or for the WASAPI devices (WASAPI); the fields of the other method keep
// their defaults.
CaptureChoice readCaptureChoice(const SettingsFile& file);

inline constexpr const char* PluginStartErrorMessage = "Error while starting visualization plugin.";

class SaverSession {
 public:
  SaverSession() = default;
  ~SaverSession();
  SaverSession(const SaverSession&) = delete;
  SaverSession& operator=(const SaverSession&) = delete;

  // Starts the capture of `choice`; `window` goes to the no-sound output of the WASAPI path.
  // Returns the message for the user when the WASAPI device cannot be opened (the channel is
  // still the WASAPI one, which then stays silent), otherwise an empty text.
  std::string openCapture(const CaptureChoice& choice, void* window);

  // Starts the chosen plug-in of `pluginRoot`, in a process of its own, for a width x height
  // picture, as the current plug-in of a new fade(); its frames are asked for and shown through
  // it. True also when no plug-in is listed at all (the saver stays black); false when the chosen
  // one cannot be created: the caller shows PluginStartErrorMessage.
  bool startPlugin(const SettingsFile& file, const std::string& pluginRoot, int width,
                   int height);

  // Starts the plug-in file `fileName` instead (a choice from the command line, or the one shown
  // at a new size); false when it cannot be created.
  bool startPluginFile(const std::string& fileName, int width, int height);

  // Words for the line that reports a plug-in dropped outside a change (fades made from now on).
  void setAfterDropWords(std::string words) { afterDropWords_ = std::move(words); }

  // 0, a recording channel, or BASS_WASAPI_CHANNEL.
  uint32_t captureChannel() const { return channel_; }
  // The plug-ins shown and their changes (lines to stderr); null before a start.
  runner::CrossFade* fade() const { return fade_.get(); }
  // The running plug-in; null: none.
  runner::PluginRunner* plugin() const { return fade_ ? fade_->current() : nullptr; }

 private:
  void newFade(int width, int height);

  uint32_t channel_ = 0;
  std::string afterDropWords_;
  std::unique_ptr<runner::CrossFade> fade_;
};

}  // namespace host
