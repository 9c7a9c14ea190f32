// The handlers of the stop signals: they only set a flag and write to a self-pipe. The door
// then leaves through its carrier-lost exit (or, with no line, its ordinary end) at its next
// look, so no file is left half written by an exit from inside a handler and every terminal
// it changed is given back.
#include "platform/hangup_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace platform {

namespace {

// What boards send a door to end it: SIGHUP and SIGTERM above all, but some send SIGINT or
// SIGQUIT as a shell would, and SIGUSR1, SIGUSR2 or SIGALRM for a time limit of their own.
constexpr int kStopSignals[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};

std::atomic<bool> signalled{false};
int pipeRead = -1;
int pipeWrite = -1;

void onStopSignal(int) {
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
  sa.sa_handler = onStopSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : kStopSignals) sigaddset(&sa.sa_mask, sig);
  // Restarted calls keep file writes whole; poll() is never restarted, and the pipe wakes it.
  sa.sa_flags = SA_RESTART;
  for (int sig : kStopSignals) sigaction(sig, &sa, nullptr);
}

bool hangupSignalled() {
  return signalled.load();
}

void forgetHangupSignal() {
  if (pipeRead < 0) return;
  signalled.store(false);
  drainPipe();
}

int hangupSignalFd() {
  return pipeRead;
}

}  // namespace platform
