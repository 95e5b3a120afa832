#pragma once
// Where the viewer's pictures take their sound from: the capture the settings file names, as the
// saver opens it (D steps through the capture devices), or an audio file's analysis (--audio),
// played in a loop at wall-clock time. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/clip_source.h"
#include "saver_session.h"

namespace viewer {

class ViewerAudio {
 public:
  ViewerAudio() = default;
  // Stops the capture and closes the sound server connection. Free the plug-in first: it reads
  // the capture's channel while it renders.
  ~ViewerAudio();
  ViewerAudio(const ViewerAudio&) = delete;
  ViewerAudio& operator=(const ViewerAudio&) = delete;

  // Loads an audio file for the analysis; false with a one-line reason.
  bool openFile(const std::string& path, std::string& error);
  // Connects to the sound server (output and default recording device), as the saver does
  // before it reads the settings. False with a one-line reason.
  bool openServer(std::string& error);
  bool serverOpen() const { return serverOpen_; }

  // Starts the capture the settings file names. Returns a message for the user, or an empty text.
  std::string startStoredCapture();
  // Closes the running capture and starts item `item` (wrapped round) of the capture devices
  // (every source, the monitors of the outputs included). Returns the text to show.
  std::string startDeviceItem(int item);
  // The device after the one that runs (the first when another method runs).
  std::string nextDevice() { return startDeviceItem(deviceItem_ + 1); }
  // The default capture device (the monitor of the default output).
  std::string startDefaultDevice();

  // The engine channel to render from: the capture's, the file's, or 0 (silence).
  uint32_t channel() const;
  // True when the pictures have a sound to follow (a capture or a file).
  bool hasSound() const { return channel() != 0; }
  // Moves the file's play position to `elapsedMs` after the start (looped).
  void setTime(int64_t elapsedMs);
  const std::string& fileName() const { return fileName_; }

 private:
  void stopCapture();

  bool serverOpen_ = false;
  std::unique_ptr<host::SaverSession> capture_;
  bool wasapi_ = false;  // the capture runs through the WASAPI-style device list
  int deviceItem_ = -1;  // its item in that list; -1: another method
  std::unique_ptr<engine::ClipSource> clip_;
  std::string fileName_;
};

}  // namespace viewer
