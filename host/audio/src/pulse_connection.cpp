/*
 * Turns libpulse's asynchronous requests into blocking calls that return BASS_* codes. A call
 * locks the main loop, sends a request and sleeps in waitLocked(); the callback runs on the loop
 * thread, fills a Reply on the caller's stack and signals. The wait ends when the request
 * finishes, the connection is lost or a timer expires, and finishLocked() cancels what is still
 * running so that no callback writes to a dead stack frame. connect() must come first, once per
 * object, and state_ carries the connection's state from the loop thread to the other threads.
 */
#include "pulse_connection.h"

#include <pulse/rtclock.h>

#include <algorithm>

namespace audio {

namespace {

struct Deadline {
  pa_threaded_mainloop* loop;
  bool expired = false;
};

// Runs on the loop thread. The signal is needed because waitLocked() looks at `expired` only when
// it is woken.
void onDeadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* deadline) {
  auto* d = static_cast<Deadline*>(deadline);
  d->expired = true;
  pa_threaded_mainloop_signal(d->loop, 0);
}

bool ended(pa_context_state_t state) {
  return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
}

uint32_t wasapiTypeOfPort(uint32_t portType) {
  switch (portType) {
    case PA_DEVICE_PORT_TYPE_MIC: return BASS_WASAPI_TYPE_MICROPHONE;
    case PA_DEVICE_PORT_TYPE_HEADSET:
    case PA_DEVICE_PORT_TYPE_HANDSET:
    case PA_DEVICE_PORT_TYPE_HANDSFREE: return BASS_WASAPI_TYPE_HEADSET;
    case PA_DEVICE_PORT_TYPE_LINE:
    case PA_DEVICE_PORT_TYPE_AUX:
    case PA_DEVICE_PORT_TYPE_ANALOG: return BASS_WASAPI_TYPE_LINELEVEL;
    case PA_DEVICE_PORT_TYPE_SPEAKER: return BASS_WASAPI_TYPE_SPEAKERS;
    case PA_DEVICE_PORT_TYPE_HEADPHONES: return BASS_WASAPI_TYPE_HEADPHONES;
    case PA_DEVICE_PORT_TYPE_SPDIF: return BASS_WASAPI_TYPE_SPDIF;
    case PA_DEVICE_PORT_TYPE_HDMI: return BASS_WASAPI_TYPE_HDMI;
    case PA_DEVICE_PORT_TYPE_NETWORK: return BASS_WASAPI_TYPE_NETWORKDEVICE;
    default: return BASS_WASAPI_TYPE_UNKNOWN;
  }
}

// libpulse leaves optional strings null, and std::string must not be built from a null pointer.
std::string text(const char* s) { return s ? s : ""; }

// What a request callback fills in; `failed` when the server reported an error.
template <typename T>
struct Reply {
  PulseConnection* connection;
  T value{};
  bool failed = false;
};

// Copies what it needs, because libpulse's info is valid only during the callback.
SourceEntry sourceEntry(const pa_source_info& info) {
  SourceEntry source;
  source.name = text(info.name);
  source.description = text(info.description);
  // An ordinary input belongs to no sink and carries the invalid index here.
  source.isMonitor = info.monitor_of_sink != PA_INVALID_INDEX;
  for (uint32_t p = 0; p < info.n_ports; ++p) {
    const pa_source_port_info* port = info.ports[p];
    source.ports.push_back({text(port->name), text(port->description), wasapiTypeOfPort(port->type)});
    // active_port points to one of the entries in `ports`, so comparing addresses finds its index.
    if (port == info.active_port) source.activePort = static_cast<int>(p);
  }
  source.rate = info.sample_spec.rate;
  source.channels = info.sample_spec.channels;
  // Average of the channels, with PA_VOLUME_NORM as 1.0. Left at 50 % and right at 100 % give
  // 0.75; an amplified 150 % is cut to 1.0.
  source.volume = std::min(1.0f, static_cast<float>(pa_cvolume_avg(&info.volume)) /
                                     static_cast<float>(PA_VOLUME_NORM));
  return source;
}

}  // namespace

PulseConnection::PulseConnection() = default;

// The callback is removed before the disconnect, which would otherwise still report a state change
// to this object. The lock is released before the stop, since that waits for the loop thread and
// the thread needs the lock to finish. Without a loop there is nothing to undo.
PulseConnection::~PulseConnection() {
  if (!loop_) return;
  pa_threaded_mainloop_lock(loop_);
  if (context_) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }
  pa_threaded_mainloop_unlock(loop_);
  pa_threaded_mainloop_stop(loop_);
  pa_threaded_mainloop_free(loop_);
}

int PulseConnection::connect() {
  loop_ = pa_threaded_mainloop_new();
  if (!loop_) return BASS_ERROR_DRIVER;
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Kelvara");
  if (!context_) return BASS_ERROR_DRIVER;
  pa_context_set_state_callback(context_, &PulseConnection::onContextState, this);

  // Taken before the loop thread starts, so no state change can slip in between the request and
  // the wait.
  Lock lock(*this);
  // A screen saver must not start a sound server of its own: no autospawn.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    return BASS_ERROR_DRIVER;
  }
  if (pa_threaded_mainloop_start(loop_) < 0) return BASS_ERROR_DRIVER;
  return waitLocked([this] { return state_.load() == PA_CONTEXT_READY; });
}

bool PulseConnection::alive() const { return state_.load() == PA_CONTEXT_READY; }

// Reached for each state on the way to ready, and again when the server goes away; the signal lets
// a waiting request notice the loss at once.
void PulseConnection::onContextState(pa_context* context, void* self) {
  auto* connection = static_cast<PulseConnection*>(self);
  connection->state_.store(pa_context_get_state(context));
  connection->signal();
}

PulseConnection::Lock::Lock(PulseConnection& connection) : loop_(connection.loop_) {
  pa_threaded_mainloop_lock(loop_);
}

PulseConnection::Lock::~Lock() { pa_threaded_mainloop_unlock(loop_); }

void PulseConnection::signal() { pa_threaded_mainloop_signal(loop_, 0); }

int PulseConnection::waitLocked(const std::function<bool()>& done) {
  Deadline deadline{loop_};
  // The timer refers to `deadline` on this stack frame, so it must be freed before returning.
  pa_time_event* timer = pa_context_rttime_new(
      context_, pa_rtclock_now() + PA_USEC_PER_MSEC * ReplyTimeoutMs, &onDeadline, &deadline);
  int result = BASS_OK;
  // done() is tested first, so a reply that arrives together with the deadline still counts as
  // success. Without a timer the result is a timeout and not an unbounded sleep.
  while (!done()) {
    if (ended(state_.load())) {
      result = BASS_ERROR_DRIVER;
      break;
    }
    if (deadline.expired || !timer) {
      result = BASS_ERROR_TIMEOUT;
      break;
    }
    // Gives up the loop lock while asleep, which lets the callbacks run, and holds it again on
    // return. Wakeups may be meant for another waiter, hence the loop.
    pa_threaded_mainloop_wait(loop_);
  }
  if (timer) pa_threaded_mainloop_get_api(loop_)->time_free(timer);
  return result;
}

int PulseConnection::finishLocked(pa_operation* operation) {
  // libpulse returns no operation when the request could not even be sent.
  if (!operation) return BASS_ERROR_DRIVER;
  int result = waitLocked(
      [operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
  if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
    pa_operation_cancel(operation);  // its callback must not run after we return
  } else if (pa_operation_get_state(operation) == PA_OPERATION_CANCELLED && result == BASS_OK) {
    result = BASS_ERROR_DRIVER;
  }
  pa_operation_unref(operation);
  return result;
}

// Makes three requests one after the other: the default names, the sources, then the default
// sink's monitor. `server` is assigned only at the end, so a failed call leaves the caller's
// snapshot as it was.
int PulseConnection::snapshot(ServerSnapshot& server) {
  Lock lock(*this);
  if (!alive()) return BASS_ERROR_DRIVER;

  struct Defaults {
    std::string sink, source;
  };
  Reply<Defaults> defaults{this};
  int result = finishLocked(pa_context_get_server_info(
      context_,
      [](pa_context*, const pa_server_info* info, void* reply) {
        auto* r = static_cast<Reply<Defaults>*>(reply);
        if (info) r->value = {text(info->default_sink_name), text(info->default_source_name)};
        r->connection->signal();
      },
      &defaults));
  if (result != BASS_OK) return result;

  Reply<std::vector<SourceEntry>> sources{this};
  result = finishLocked(pa_context_get_source_info_list(
      context_,
      [](pa_context*, const pa_source_info* info, int eol, void* reply) {
        // Called once per source with eol 0, then once more with eol positive at the end or
        // negative on an error. Two sources make three calls, and only the third signals.
        auto* r = static_cast<Reply<std::vector<SourceEntry>>*>(reply);
        if (eol < 0) r->failed = true;
        if (eol == 0 && info) r->value.push_back(sourceEntry(*info));
        if (eol != 0) r->connection->signal();
      },
      &sources));
  if (result != BASS_OK) return result;
  if (sources.failed) return BASS_ERROR_DRIVER;

  Reply<std::string> monitor{this};
  // Without a default sink the monitor name stays empty.
  if (!defaults.value.sink.empty()) {
    result = finishLocked(pa_context_get_sink_info_by_name(
        context_, defaults.value.sink.c_str(),
        [](pa_context*, const pa_sink_info* info, int eol, void* reply) {
          auto* r = static_cast<Reply<std::string>*>(reply);
          if (eol == 0 && info) r->value = text(info->monitor_source_name);
          if (eol != 0) r->connection->signal();
        },
        &monitor));
    // A default output that vanished in between only means no monitor is marked default.
    if (result != BASS_OK && !alive()) return result;
  }

  server.defaultSource = std::move(defaults.value.source);
  server.defaultSinkMonitor = std::move(monitor.value);
  server.sources = std::move(sources.value);
  return BASS_OK;
}

int PulseConnection::setSourcePort(const std::string& source, const std::string& port) {
  Lock lock(*this);
  if (!alive()) return BASS_ERROR_DRIVER;
  Reply<bool> switched{this};
  const int result = finishLocked(pa_context_set_source_port_by_name(
      context_, source.c_str(), port.c_str(),
      [](pa_context*, int success, void* reply) {
        auto* r = static_cast<Reply<bool>*>(reply);
        r->value = success != 0;
        r->connection->signal();
      },
      &switched));
  if (result != BASS_OK) return result;
  // The server answered but refused the switch, for example because the source or port is unknown.
  return switched.value ? BASS_OK : BASS_ERROR_NOTAVAIL;
}

}  // namespace audio
