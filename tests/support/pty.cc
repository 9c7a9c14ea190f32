// Pseudo-terminal pairs and reads with a time limit.
#include "tests/support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace test_support {

// Each read asks only for what is still missing, at most 256 bytes, so nothing past count is taken
// from fd. A poll that times out or fails, an end of file or a failed read returns what came so
// far, which may be empty. For example, with count 5, if 3 bytes come and then nothing, the 3
// bytes are returned after one more timeoutMs.
std::string readUpTo(int fd, std::size_t count, int timeoutMs) {
  std::string got;
  while (got.size() < count) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) break;
    char buf[256];
    const ssize_t n = ::read(fd, buf, std::min(sizeof buf, count - got.size()));
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

Pty::Pty(Slave slave) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // A constructor that throws runs no destructor, so each failure closes what is already open
  // before throwing.
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    closeMaster();
    throw std::runtime_error("no pseudo-terminal");
  }
  // The slave's name is kept even for Slave::Closed, so the door can still open the device by
  // name.
  slavePath_ = ptsname(master_);
  if (slave == Slave::Closed) return;
  slave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios raw{};
  // Line settings are only fetched for HeldRaw, and a failure there also closes the slave.
  if (slave_ < 0 || (slave == Slave::HeldRaw && tcgetattr(slave_, &raw) != 0)) {
    hangUp();
    throw std::runtime_error("no pseudo-terminal slave");
  }
  if (slave == Slave::HeldRaw) {
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
  }
}

Pty::~Pty() {
  hangUp();
}

void Pty::type(const std::string& bytes) {
  std::size_t done = 0;
  // A write may take only part of the bytes, so the loop goes on from where it stopped. After
  // closeMaster(), master_ is -1 and the loop writes nothing.
  while (master_ >= 0 && done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0) throw std::runtime_error("the caller cannot type");
    done += static_cast<std::size_t>(n);
  }
}

bool Pty::receive(int timeoutMs) {
  if (master_ < 0) return false;
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0 || !(p.revents & POLLIN)) return false;
  char buffer[16384];
  // Only one read is made per call, so a burst larger than the buffer needs further calls.
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n <= 0) return false;
  received_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

void Pty::closeMaster() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

void Pty::closeSlave() {
  if (slave_ >= 0) ::close(slave_);
  slave_ = -1;
}

void Pty::hangUp() {
  closeMaster();
  closeSlave();
}

}  // namespace test_support
