#pragma once
// Opens a plug-in file in a process of its own, as the engine does (library load, QueryModule),
// to learn its display name and kind. A file whose loading crashes, aborts or hangs costs that
// file only.
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace isolation {

// Loading and QueryModule take milliseconds; the limit leaves room for a slow disk. Time the
// child spends waiting for a processor does not count (a busy machine makes a good file slow,
// not hung), up to BusyMachineFactor times the limit in all: a child that is still runnable at
// the limit is waited for until it has had the limit's time on a processor.
inline constexpr int ProbeLimitMs = 3000;
inline constexpr int BusyMachineFactor = 10;

struct PluginProbe {
  enum class Outcome {
    Usable,     // name, kind and requiredData are set
    Refused,    // the engine does not take it (not a library, no QueryModule, ...)
    Crashed,    // the process died while loading it
    TimedOut,   // no answer within the limit
    NotProbed,  // no process could be started: says nothing about the file
  };
  Outcome outcome = Outcome::NotProbed;
  std::string name;
  int32_t kind = -1;
  uint32_t requiredData = 0;
  std::string problem;  // one line for the user when not usable
};

PluginProbe probePlugin(const std::string& file, int limitMs = ProbeLimitMs);

// What the kernel says of process `pid`'s use of a processor (all zero when it does not say).
struct ProcessorUse {
  int64_t runningMs = 0;  // on a processor
  int64_t waitedMs = 0;   // runnable, waiting for one (counted when it gets one)
  bool runnable = false;  // running or waiting for a processor now
};
ProcessorUse processorUse(pid_t pid);

}  // namespace isolation
