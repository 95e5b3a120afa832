#pragma once
// A function run in a forked copy of this process that talks to its parent over one socket of
// whole messages. Whatever the function does (crash, abort, endless loop), the parent survives:
// it sees the socket close, or a wait run out, and kills the child.
//
// The child leaves the parent's process group
// (a Ctrl-C in a terminal goes to the parent, which ends the child in order), dies with the
// parent, and ends with _exit: no exit handlers, no flushing of buffers copied from the parent.
// The fork copies only the calling thread: the body must not wait for locks that other threads
// of the parent may have held (it loads libraries and calls plug-ins, nothing else).
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace isolation {

class ForkedChild {
 public:
  // Runs body(socket) in a new process; its result becomes the exit status. Null when the
  // system cannot fork (errno tells why).
  static std::unique_ptr<ForkedChild> start(const std::function<int(int socket)>& body);
  ~ForkedChild();  // kills and reaps the child if it still runs
  ForkedChild(const ForkedChild&) = delete;
  ForkedChild& operator=(const ForkedChild&) = delete;

  pid_t pid() const { return pid_; }

  // One message to the child; false when it is gone.
  bool send(const void* data, size_t size);

  enum class Received { Message, TimedOut, Gone };
  // Waits up to limitMs (0: only looks) for one message of at most `capacity` bytes.
  Received receive(void* buffer, size_t capacity, size_t& size, int limitMs);

  // SIGKILL and reap; nothing when it has already ended.
  void kill();
  // Waits up to limitMs for the child to end by itself; true when it did.
  bool waitForExit(int limitMs);
  // How the child ended, for messages: "crashed (signal 11: Segmentation fault)", "ended with
  // status 3", ... Reaps the child first (killing it when it still runs).
  std::string exitDescription();

 private:
  ForkedChild(pid_t pid, int socket) : pid_(pid), socket_(socket) {}
  bool reap(bool block);

  pid_t pid_;
  int socket_;
  bool reaped_ = false;
  int status_ = 0;
};

// Milliseconds of a monotonic clock.
int64_t monotonicMs();

}  // namespace isolation
