#include "forked_child.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace isolation {

int64_t monotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

namespace {

[[noreturn]] void runChild(int socket, int parentSocket, pid_t parent,
                           const std::function<int(int)>& body) {
  // Dies with the parent; a parent that died before this line is noticed by the pid check.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(126);
  setpgid(0, 0);
  // The parent's handlers are not for this process; a crash ends it at once (a sanitizer's
  // report on the way would cost the parent a second of waiting).
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2,
                     SIGSEGV, SIGBUS, SIGFPE, SIGILL})
    ::signal(signal, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  close(parentSocket);
  // The other descriptors stay open and untouched (the parent's display and sound connections
  // among them): the child never uses them, and they close when it ends. Closing them would
  // also close what the C library and the dynamic loader keep open for their own use.
  int status = 70;
  try {
    status = body(socket);
  } catch (...) {
    // Whatever the body lets out, of any type (it runs the caller's and a plug-in's code), ends
    // the child with status 70 here: nothing may unwind into the frames copied from the parent.
  }
  _exit(status);
}

}  // namespace

std::unique_ptr<ForkedChild> ForkedChild::start(const std::function<int(int)>& body) {
  int sockets[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0) return nullptr;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    const int error = errno;
    close(sockets[0]);
    close(sockets[1]);
    errno = error;
    return nullptr;
  }
  if (pid == 0) runChild(sockets[1], sockets[0], parent, body);
  close(sockets[1]);
  return std::unique_ptr<ForkedChild>(new ForkedChild(pid, sockets[0]));
}

ForkedChild::~ForkedChild() {
  kill();
  close(socket_);
}

bool ForkedChild::send(const void* data, size_t size) {
  for (;;) {
    const ssize_t sent = ::send(socket_, data, size, MSG_NOSIGNAL);
    if (sent == static_cast<ssize_t>(size)) return true;
    if (sent < 0 && errno == EINTR) continue;
    return false;
  }
}

ForkedChild::Received ForkedChild::receive(void* buffer, size_t capacity, size_t& size,
                                           int limitMs) {
  const int64_t until = monotonicMs() + limitMs;
  for (;;) {
    pollfd ready{socket_, POLLIN, 0};
    const int64_t left = until - monotonicMs();
    const int polled = poll(&ready, 1, static_cast<int>(left > 0 ? left : 0));
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) return Received::Gone;
    if (polled == 0) return Received::TimedOut;
    const ssize_t got = recv(socket_, buffer, capacity, MSG_DONTWAIT);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return Received::Gone;  // closed: the child has ended
    size = static_cast<size_t>(got);
    return Received::Message;
  }
}

bool ForkedChild::reap(bool block) {
  if (reaped_) return true;
  for (;;) {
    const pid_t done = waitpid(pid_, &status_, block ? 0 : WNOHANG);
    if (done < 0 && errno == EINTR) continue;
    if (done == pid_ || done < 0) {
      reaped_ = true;
      return true;
    }
    return false;
  }
}

void ForkedChild::kill() {
  if (reaped_) return;
  ::kill(pid_, SIGKILL);
  reap(true);
}

bool ForkedChild::waitForExit(int limitMs) {
  const int64_t until = monotonicMs() + limitMs;
  while (!reap(false)) {
    if (monotonicMs() >= until) return false;
    usleep(1000);
  }
  return true;
}

std::string ForkedChild::exitDescription() {
  if (!reap(false)) {
    // The socket closed just before the exit: give it a moment before forcing the end.
    if (!waitForExit(500)) kill();
  }
  if (WIFSIGNALED(status_)) {
    const int signal = WTERMSIG(status_);
    const char* name = strsignal(signal);
    const std::string what = signal == SIGABRT ? "aborted" : signal == SIGKILL ? "was killed" : "crashed";
    return what + " (signal " + std::to_string(signal) + ": " + (name ? name : "?") + ")";
  }
  if (WIFEXITED(status_)) return "ended with status " + std::to_string(WEXITSTATUS(status_));
  return "ended";
}

}  // namespace isolation
