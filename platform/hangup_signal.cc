// The handlers of SIGHUP and SIGTERM: they only set a flag and write to a self-pipe. The door
// then leaves through its carrier-lost exit at its next look at the line, so no file is left
// half written by an exit from inside a handler.
#include "platform/hangup_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace platform {

namespace {

std::atomic<bool> watching{false};
std::atomic<bool> signalled{false};
int pipeRead = -1;
int pipeWrite = -1;

void onHangupSignal(int sig) {
  if (!watching.load()) {
    // Nobody would notice the flag: end the way the signal always ended the program.
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  const int savedErrno = errno;
  signalled.store(true);
  const char byte = 1;
  // A full pipe already wakes every wait; a lost byte changes nothing.
  [[maybe_unused]] const ssize_t n = write(pipeWrite, &byte, 1);
  errno = savedErrno;
}

void drainPipe() {
  char buffer[64];
  while (read(pipeRead, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

void installHangupSignals() {
  if (pipeRead >= 0) return;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;  // no pipe: the defaults stay
  pipeRead = fds[0];
  pipeWrite = fds[1];
  struct sigaction sa {};
  sa.sa_handler = onHangupSignal;
  sigemptyset(&sa.sa_mask);
  sigaddset(&sa.sa_mask, SIGHUP);
  sigaddset(&sa.sa_mask, SIGTERM);
  // Restarted calls keep file writes whole; poll() is never restarted, and the pipe wakes it.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

void watchHangupSignals(bool on) {
  if (pipeRead < 0) return;
  if (on) {
    signalled.store(false);
    drainPipe();
    watching.store(true);
  } else {
    watching.store(false);
    // Left readable, the pipe would wake every later wait at once.
    signalled.store(false);
    drainPipe();
  }
}

bool hangupSignalled() {
  return signalled.load();
}

int hangupSignalFd() {
  return pipeRead;
}

}  // namespace platform
