#include "plugin_probe.h"

#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/bass_sfx.h"
#include "engine/frame_steps.h"
#include "forked_child.h"
#include "plugin_messages.h"

namespace isolation {

uint32_t loadAndAnswer(const char* file, int width, int height, int socket) {
  LoadAnswer answer;
  // Why a file does not load goes to the host in the answer; the host says it, once.
  engine::setLog([](const std::string&) {});
  const HSFX handle = BASS_SFX_PluginCreateW(file, nullptr, width, height, 0);
  engine::setLog({});
  const char* name = handle ? BASS_SFX_PluginGetNameW(handle) : nullptr;
  if (handle) {
    answer.type = 'H';
    answer.kind = BASS_SFX_PluginGetType(handle);
    answer.requiredData = engine::pluginRequiredData(handle);
    // The record starts zeroed and at most 1023 bytes are copied, so the text keeps its end mark
    // even when the name is longer.
    std::strncpy(answer.text, name ? name : "", sizeof answer.text - 1);
  } else {
    answer.type = 'F';
    std::strncpy(answer.text, engine::lastError().c_str(), sizeof answer.text - 1);
  }
  send(socket, &answer, sizeof answer, MSG_NOSIGNAL);
  return handle;
}

ProcessorUse processorUse(pid_t pid) {
  ProcessorUse use;
  const std::string folder = "/proc/" + std::to_string(pid) + "/";
  // Time on a processor, time waiting for one (ns), time slices.
  std::ifstream schedule(folder + "schedstat");
  uint64_t running = 0, waiting = 0;
  if (schedule >> running >> waiting) {
    use.runningMs = static_cast<int64_t>(running / 1000000);
    use.waitedMs = static_cast<int64_t>(waiting / 1000000);
  }
  // "pid (name) state ...": the name may hold anything, the state follows the last ')'.
  std::ifstream status(folder + "stat");
  const std::string line((std::istreambuf_iterator<char>(status)), {});
  const size_t close = line.rfind(')');
  use.runnable = close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'R';
  return use;
}

PluginProbe probePlugin(const std::string& file, int limitMs) {
  PluginProbe probe;
  auto child = ForkedChild::start([&](int socket) {
    loadAndAnswer(file.c_str(), 1, 1, socket);
    return 0;
  });
  if (!child) {
    probe.problem = std::string("cannot start a process to open it: ") + std::strerror(errno);
    return probe;
  }
  LoadAnswer answer;
  size_t size = 0;
  const int64_t started = monotonicMs();
  const int64_t lastChance = started + int64_t{limitMs} * BusyMachineFactor;
  ForkedChild::Received received = ForkedChild::Received::TimedOut;
  for (;;) {
    const int64_t now = monotonicMs();
    const ProcessorUse use = processorUse(child->pid());
    int64_t left = std::min(limitMs - (now - started - use.waitedMs), lastChance - now);
    // A waiting child's wait shows only once it runs: one that is runnable but has not had the
    // limit on a processor is looked at again shortly.
    if (left <= 0 && use.runnable && use.runningMs < limitMs && now < lastChance)
      left = std::min<int64_t>(100, lastChance - now);
    if (left <= 0) break;
    received = child->receive(&answer, sizeof answer, size, static_cast<int>(left));
    if (received != ForkedChild::Received::TimedOut) break;
  }
  switch (received) {
    case ForkedChild::Received::Message:
      if (size == sizeof answer && answer.type == 'H') {
        probe.outcome = PluginProbe::Outcome::Usable;
        answer.text[sizeof answer.text - 1] = 0;
        probe.name = answer.text;
        probe.kind = answer.kind;
        probe.requiredData = answer.requiredData;
      } else {
        probe.outcome = PluginProbe::Outcome::Refused;
        answer.text[sizeof answer.text - 1] = 0;
        probe.problem = answer.text[0] ? answer.text : "not a plug-in";
      }
      break;
    case ForkedChild::Received::TimedOut:
      probe.outcome = PluginProbe::Outcome::TimedOut;
      probe.problem = "no answer within " + std::to_string(limitMs) + " ms while loading it";
      break;
    case ForkedChild::Received::Gone:
      probe.outcome = PluginProbe::Outcome::Crashed;
      probe.problem = "loading it " + child->exitDescription();
      break;
  }
  return probe;
}

}  // namespace isolation
