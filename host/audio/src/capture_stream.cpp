/*
 * Records one server source through a libpulse stream into a ring of the newest samples. open()
 * stores the source and the paused state, and reopen() builds a stream from them, so a capture can
 * be rebuilt after a failure or carried to another connection by moveTo(). Blocks then arrive in
 * onRead(), which fills the ring and passes them to the optional callback, while onState() wakes
 * whoever waits for the stream to change. Stream handling runs under the connection's lock, and
 * pausing or closing silences the ring's history.
 */
#include "capture_stream.h"

namespace audio {

namespace {
constexpr pa_sample_spec CaptureFormat{PA_SAMPLE_FLOAT32LE, CaptureSampleRate,
                                      static_cast<uint8_t>(CaptureChannelCount)};
// Two 4-byte floats, so 8 bytes; onRead() divides block lengths by this to get frames.
constexpr size_t BytesPerFrame = CaptureChannelCount * sizeof(float);

bool ended(pa_stream_state_t state) {
  return state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED;
}
}  // namespace

CaptureStream::CaptureStream(PulseConnection& connection, WASAPIPROC proc, void* user)
    : connection_(&connection), proc_(proc), user_(user) {}

// Detaches the callbacks before the ring they write to is destroyed.
CaptureStream::~CaptureStream() { close(); }

int CaptureStream::open(const std::string& source, bool paused) {
  source_ = source;
  paused_ = paused;
  return reopen();
}

int CaptureStream::reopen() {
  PulseConnection::Lock lock(*connection_);
  closeLocked();
  if (!connection_->alive()) return BASS_ERROR_DRIVER;
  pa_channel_map stereo;
  pa_channel_map_init_stereo(&stereo);
  stream_ = pa_stream_new(connection_->context(), "Kelvara capture", &CaptureFormat, &stereo);
  if (!stream_) return BASS_ERROR_START;
  // Set before connecting, because the wait below relies on onState() to signal each state change.
  pa_stream_set_state_callback(stream_, &CaptureStream::onState, this);
  pa_stream_set_read_callback(stream_, &CaptureStream::onRead, this);

  // Only the fragment size matters for capture: the server hands data over in blocks of about
  // this length, which bounds the delay before a sound reaches the ring.
  pa_buffer_attr buffering;
  buffering.maxlength = static_cast<uint32_t>(-1);
  buffering.tlength = static_cast<uint32_t>(-1);
  buffering.prebuf = static_cast<uint32_t>(-1);
  buffering.minreq = static_cast<uint32_t>(-1);
  // For a 10 ms fragment this gives 441 frames of 8 bytes, 3528 bytes.
  buffering.fragsize = static_cast<uint32_t>(
      pa_usec_to_bytes(static_cast<pa_usec_t>(CaptureFragmentSeconds * PA_USEC_PER_SEC),
                       &CaptureFormat));
  int flags = PA_STREAM_ADJUST_LATENCY;
  if (paused_) flags |= PA_STREAM_START_CORKED;
  if (pa_stream_connect_record(stream_, source_.c_str(), &buffering,
                               static_cast<pa_stream_flags_t>(flags)) < 0) {
    closeLocked();
    return BASS_ERROR_START;
  }
  // A successful connect call only means the request was sent; the stream becomes ready, or fails,
  // later.
  pa_stream* stream = stream_;
  int result = connection_->waitLocked([stream] {
    const pa_stream_state_t state = pa_stream_get_state(stream);
    return state == PA_STREAM_READY || ended(state);
  });
  // The wait also ends with BASS_OK when the stream failed, so the state decides; a live
  // connection means the stream itself was turned down.
  if (result == BASS_OK && pa_stream_get_state(stream_) != PA_STREAM_READY) {
    result = connection_->alive() ? BASS_ERROR_START : BASS_ERROR_DRIVER;
  }
  if (result != BASS_OK) closeLocked();
  return result;
}

int CaptureStream::setPaused(bool paused) {
  PulseConnection::Lock lock(*connection_);
  paused_ = paused;  // kept for a reopened stream even when the server is away now
  if (!stream_ || pa_stream_get_state(stream_) != PA_STREAM_READY) {
    if (paused) ring_.silenceHistory();
    return connection_->alive() ? BASS_ERROR_START : BASS_ERROR_DRIVER;
  }
  const int result = connection_->finishLocked(pa_stream_cork(
      stream_, paused ? 1 : 0,
      [](pa_stream*, int, void* connection) {
        static_cast<PulseConnection*>(connection)->signal();
      },
      connection_));
  // Done after the cork request has finished: blocks that arrived before it took effect would
  // otherwise stay audible in the ring.
  if (paused) ring_.silenceHistory();
  return result;
}

void CaptureStream::close() {
  PulseConnection::Lock lock(*connection_);
  closeLocked();
}

bool CaptureStream::delivering() {
  PulseConnection::Lock lock(*connection_);
  // A corked stream is ready too, so this is also true while paused.
  return stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY;
}

int CaptureStream::moveTo(PulseConnection& connection) {
  // Must come before the pointer changes, since the old stream has to be closed under the old
  // connection's lock.
  close();
  connection_ = &connection;
  return reopen();
}

void CaptureStream::closeLocked() {
  if (stream_) {
    // Callbacks go first, so that disconnecting cannot call into an object that may be on its way
    // out.
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    if (pa_stream_get_state(stream_) == PA_STREAM_READY) pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
  }
  ring_.silenceHistory();
}

void CaptureStream::onRead(pa_stream* stream, size_t, void* self) {
  auto* capture = static_cast<CaptureStream*>(self);
  while (pa_stream_readable_size(stream) > 0) {
    const void* data = nullptr;
    size_t bytes = 0;
    // Zero bytes means the buffer is empty and there is nothing to drop; a null pointer with a
    // length is a hole, handled below.
    if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
    if (data) {
      capture->ring_.write(data, bytes / BytesPerFrame);
      if (capture->proc_) {
        // The block belongs to libpulse and is valid only until the drop below, so the callback
        // must copy what it wants to keep.
        capture->proc_(const_cast<void*>(data), static_cast<uint32_t>(bytes), capture->user_);
      }
    } else {
      capture->ring_.writeSilence(bytes / BytesPerFrame);  // a gap the server reports as a hole
    }
    // Needed for holes as well: without it the next peek would return the same block again.
    pa_stream_drop(stream);
  }
}

void CaptureStream::onState(pa_stream* stream, void* self) {
  auto* capture = static_cast<CaptureStream*>(self);
  // A capture that ends by itself (source removed, server gone) must not keep showing its
  // last samples.
  if (ended(pa_stream_get_state(stream))) capture->ring_.silenceHistory();
  capture->connection_->signal();
}

}  // namespace audio
