#pragma once
// A capture of one source at CaptureSampleRate, stereo, 32-bit float into a SampleRing, in
// fragments of about 10 ms. Its callbacks run on libpulse's thread. The ring outlives the server
// connection: after a sound-server restart the capture moves to a new connection and fills the
// same ring.
#include <pulse/pulseaudio.h>

#include <string>

#include "audio/bass.h"
#include "audio/sample_ring.h"
#include "pulse_connection.h"

namespace audio {

class CaptureStream {
 public:
  // `proc` (may be null) receives every captured block on libpulse's thread.
  CaptureStream(PulseConnection& connection, WASAPIPROC proc, void* user);
  ~CaptureStream();
  CaptureStream(const CaptureStream&) = delete;
  CaptureStream& operator=(const CaptureStream&) = delete;

  // Connects to the source; a paused capture only starts delivering after setPaused(false).
  int open(const std::string& source, bool paused);
  int setPaused(bool paused);
  // Stops delivering; what was captured reads as silence from then on.
  void close();

  // True while the server delivers (the stream is connected and ready).
  bool delivering();
  // Closes the stream on the old connection and opens the same source, paused or not as
  // before, on `connection`. BASS_OK or why it did not open (then reopen() tries again).
  int moveTo(PulseConnection& connection);
  int reopen();

  SampleRing& ring() { return ring_; }

 private:
  static void onRead(pa_stream* stream, size_t bytes, void* self);
  static void onState(pa_stream* stream, void* self);
  void closeLocked();

  PulseConnection* connection_;
  std::string source_;
  bool paused_ = false;
  WASAPIPROC proc_;
  void* user_;
  pa_stream* stream_ = nullptr;
  SampleRing ring_;
};

}  // namespace audio
