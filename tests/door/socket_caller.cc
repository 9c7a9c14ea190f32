// The telnet caller of the door tests: its socket, and everything the door sent it.
#include "tests/door/socket_caller.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace door::testing {

namespace {

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

SocketCaller::SocketCaller(Kind kind) {
  if (kind == Kind::Unix) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
      throw std::runtime_error("no socket pair");
    door_ = sv[0];
    caller_ = sv[1];
  } else {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length) != 0)
      throw std::runtime_error("no loopback listener");
    caller_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (caller_ < 0 || connect(caller_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
      throw std::runtime_error("no loopback connection");
    door_ = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    if (door_ < 0) throw std::runtime_error("no loopback connection");
  }
  if (pipe2(stopPipe_, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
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
    if (poll(p, 2, -1) < 0) continue;
    if (p[1].revents) return;
    const ssize_t n = read(caller_, buffer, sizeof buffer);
    std::lock_guard<std::mutex> lock(mutex_);
    if (n > 0) {
      received_.append(buffer, static_cast<std::size_t>(n));
    } else {
      ended_ = true;  // the door closed its end, or the connection is gone
    }
    arrived_.notify_all();
    if (n <= 0) return;
  }
}

void SocketCaller::stopReader() {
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
  return arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return count(received_, text) >= times || ended_;
  }) && count(received_, text) >= times;
}

bool SocketCaller::waitForMore(std::size_t size, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return received_.size() > size || ended_;
  }) && received_.size() > size;
}

bool SocketCaller::waitForEnd(int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return ended_; });
}

void SocketCaller::hangUp() {
  stopReader();
  close(caller_);
  caller_ = -1;
}

void SocketCaller::reset() {
  linger l{1, 0};
  setsockopt(caller_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  hangUp();
}

void SocketCaller::endOutput() {
  shutdown(caller_, SHUT_WR);
}

}  // namespace door::testing
