#pragma once
// One connection to the sound server, with libpulse's threaded main loop running its callbacks.
// Every wait for the server is bounded: a lost connection or a silent server ends it with an
// error code instead of a hang.
#include <pulse/pulseaudio.h>

#include <atomic>
#include <functional>
#include <string>

#include "server_snapshot.h"

namespace audio {

class PulseConnection {
 public:
  // How long one request may take before it counts as failed, in ms.
  static constexpr int ReplyTimeoutMs = 5000;

  PulseConnection();
  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  // BASS_OK once the server accepted us; BASS_ERROR_DRIVER when there is no server.
  int connect();
  // False once the server has gone away (the connection is never re-established).
  bool alive() const;

  int snapshot(ServerSnapshot& server);
  int setSourcePort(const std::string& source, const std::string& port);

  // For capture streams, which share the connection.
  class Lock {
   public:
    explicit Lock(PulseConnection& connection);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    pa_threaded_mainloop* loop_;
  };
  pa_context* context() { return context_; }
  // Wakes a waitLocked() after a callback has changed what it waits for. Loop thread only.
  void signal();
  // With the loop locked: waits until done() holds. BASS_ERROR_DRIVER when the connection is
  // lost first, BASS_ERROR_TIMEOUT after ReplyTimeoutMs.
  int waitLocked(const std::function<bool()>& done);
  // With the loop locked: waits for a request to finish and releases it.
  int finishLocked(pa_operation* operation);

 private:
  static void onContextState(pa_context* context, void* self);

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  std::atomic<pa_context_state_t> state_{PA_CONTEXT_UNCONNECTED};
};

}  // namespace audio
