/*
 * Records a signal in a flag that the tool polls, then lets it end the process.
 */
#include "interruption.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <initializer_list>

namespace tools {
namespace {

volatile std::sig_atomic_t caught = 0;

void remember(int signal) {
  // The first signal wins; later ones don't change how the process ends.
  if (caught == 0) caught = signal;
}

}  // namespace

void catchInterruptions() {
  struct sigaction action{};
  action.sa_handler = &remember;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait for ffmpeg returns at once
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

int interruption() { return caught; }

void endByInterruption() {
  const int signal = caught ? caught : SIGTERM;
  // Without the default action, raise would only call remember again.
  std::signal(signal, SIG_DFL);
  raise(signal);
  _exit(128 + signal);
}

}  // namespace tools
