// The telnet caller of the door's tests: its socket, and everything the door sent it.
#include "tests/support/socket_caller.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "tests/support/received.h"

namespace test_support {

SocketCaller::SocketCaller(Kind kind) {
  const SocketEnds ends = connectedSockets(kind);
  door_ = ends.door;
  caller_ = ends.caller;
  // A constructor that throws runs no destructor, so whichever end was opened is closed here.
  if (!ends.ok()) {
    if (door_ >= 0) close(door_);
    if (caller_ >= 0) close(caller_);
    throw std::runtime_error("no connected sockets");
  }
  if (pipe2(stopPipe_, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  // The thread starts last, after both sockets and the stop pipe exist, because readLoop polls
  // both.
  reader_ = std::thread([this] { readLoop(); });
}

SocketCaller::~SocketCaller() {
  stopReader();
  if (caller_ >= 0) close(caller_);
  if (door_ >= 0) close(door_);
  for (int fd : stopPipe_)
    if (fd >= 0) close(fd);
}

void SocketCaller::readLoop() {
  char buffer[4096];
  for (;;) {
    pollfd p[2] = {{caller_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    // A failed poll, such as one cut short by a signal, is simply retried.
    if (poll(p, 2, -1) < 0) continue;
    // A byte on the stop pipe ends the loop before any further read of the socket.
    if (p[1].revents) return;
    const ssize_t n = read(caller_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // errno is saved before the mutex is taken, so nothing in between can change it.
    const int err = n < 0 ? errno : 0;
    std::lock_guard<std::mutex> lock(mutex_);
    if (n > 0) {
      received_.append(buffer, static_cast<std::size_t>(n));
    } else {
      ended_ = true;  // the door closed its end, or the connection is gone
      endError_ = err;
    }
    arrived_.notify_all();
    // An end of file or a failed read sets ended_, wakes the waiters and ends the thread for good.
    if (n <= 0) return;
  }
}

void SocketCaller::stopReader() {
  // If the thread has already been joined, this returns at once, so hangUp() and the destructor
  // may both call it.
  if (!reader_.joinable()) return;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(stopPipe_[1], &byte, 1);
  reader_.join();
}

void SocketCaller::type(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = send(caller_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) throw std::runtime_error("caller cannot type");
    done += static_cast<std::size_t>(n);
  }
}

std::string SocketCaller::received() {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

bool SocketCaller::waitFor(const std::string& text, int times, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The wait also stops once the connection has ended, so the test does not sit out the full
  // timeout. The count is checked again afterwards, so an end alone returns false.
  return arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return occurrences(received_, text) >= times || ended_;
  }) && occurrences(received_, text) >= times;
}

bool SocketCaller::waitForMore(std::size_t size, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    // As in waitFor, an ended connection stops the wait early, but only more than size bytes makes
    // it true.
    return received_.size() > size || ended_;
  }) && received_.size() > size;
}

bool SocketCaller::waitForEnd(int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return ended_; });
}

int SocketCaller::endError() {
  std::lock_guard<std::mutex> lock(mutex_);
  return endError_;
}

void SocketCaller::hangUp() {
  // The reader is stopped before caller_ is closed, so the thread never polls a closed or reused
  // descriptor. ended_ is not set by this.
  stopReader();
  close(caller_);
  caller_ = -1;
}

void SocketCaller::reset() {
  linger l{1, 0};
  // A zero linger time makes close() send a reset instead of a normal end, so a TCP door's read
  // meets ECONNRESET.
  setsockopt(caller_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  hangUp();
}

void SocketCaller::endOutput() {
  // Only the sending half is shut: the door reads end of file while the caller can still receive.
  shutdown(caller_, SHUT_WR);
}

}  // namespace test_support
