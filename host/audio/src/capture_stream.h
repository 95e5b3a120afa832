#pragma once
// A capture of one source at CaptureSampleRate, stereo, 32-bit float into a SampleRing, in
// fragments of about 10 ms. Its callbacks run on libpulse's thread.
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

  SampleRing& ring() { return ring_; }

 private:
  static void onRead(pa_stream* stream, size_t bytes, void* self);
  static void onState(pa_stream* stream, void* self);
  void closeLocked();

  PulseConnection& connection_;
  WASAPIPROC proc_;
  void* user_;
  pa_stream* stream_ = nullptr;
  SampleRing ring_;
};

}  // namespace audio
