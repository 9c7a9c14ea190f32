// Byte traffic, the write-stall rule, carrier and clear-to-send, and the release for every line
// carried by file descriptors.
#include "platform/descriptor_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "common/whole_number.h"
#include "platform/diagnostics.h"
#include "platform/failure.h"
#include "platform/hangup_signal.h"

namespace platform {

namespace {

[[noreturn]] void failErrno(const std::string& what) {
  const int err = errno;
  throw PlatformError(failureKindFromErrno(err), what, std::strerror(err));
}

double monotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

}  // namespace

void requireOpenDescriptor(int fd) {
  if (fd < 0 || fcntl(fd, F_GETFL) < 0)
    throw PlatformError(FailureKind::DeviceUnavailable,
                        "descriptor " + std::to_string(fd) + " is not open");
}

DescriptorLine::DescriptorLine() = default;

DescriptorLine::~DescriptorLine() {
  release();
}

void DescriptorLine::hold(int in, int out, bool closeAtRelease) {
  inFd_ = in;
  outFd_ = out;
  closeAtRelease_ = closeAtRelease;
  // Standard input and output usually share one open file (the board's pty), so both flags are
  // read before either is changed and each is given back what it had.
  inFlags_ = fcntl(in, F_GETFL);
  outFlags_ = out != in ? fcntl(out, F_GETFL) : -1;
  if (inFlags_ >= 0) fcntl(in, F_SETFL, inFlags_ | O_NONBLOCK);
  if (outFlags_ >= 0) fcntl(out, F_SETFL, outFlags_ | O_NONBLOCK);
  // Only a line that is one descriptor both ways may be a socket (a board's telnet line, or one
  // standing in for a serial handle).
  struct stat st {};
  isSocket_ = in == out && fstat(in, &st) == 0 && S_ISSOCK(st.st_mode);
}

// Raw mode; CLOCAL so neither reads nor writes depend on carrier, which the door watches
// itself; HUPCL off so that closing leaves DTR up for the board.
void DescriptorLine::setUpTerminal(const OpenText* settings) {
  termios t{};
  if (tcgetattr(inFd_, &t) != 0) failErrno("tcgetattr");
  makeLineSettings(t, settings);
  if (tcsetattr(inFd_, TCSANOW, &t) != 0)
    throw PlatformError(FailureKind::BadMode,
                        std::string("line settings refused: ") + std::strerror(errno));

  int bits = 0;
  if (ioctl(inFd_, TIOCMGET, &bits) == 0) {
    hasModemLines_ = true;
    int raise = TIOCM_DTR | TIOCM_RTS;
    if (ioctl(inFd_, TIOCMBIS, &raise) != 0) failErrno("raising DTR");
  } else if (errno == ENOTTY || errno == EINVAL) {
    hasModemLines_ = false;  // a pseudo-terminal
  } else {
    failErrno("reading the modem lines");
  }
}

void DescriptorLine::restoreTerminalAtRelease(const termios& settings) {
  savedTerminal_ = std::make_unique<termios>(settings);
}

// Closing the last descriptor of a connected socket with bytes unread makes the kernel reset the
// connection, and a reset throws away what the caller has not been shown yet: the goodbye still
// queued. The usual leftover is the LF or NUL of the caller's last Enter, so what has come is
// read and dropped first, and the rest of a sequence the kind says is under way is waited for a
// moment. The board may hold the socket too, so the connection itself is left as it is: a
// shutdown would end it for the board as well.
void DescriptorLine::dropUnread() {
  const double deadline = monotonicMs() + kDropUnreadMs;
  for (;;) {
    unsigned char bytes[256];
    const ssize_t n = ::read(inFd_, bytes, sizeof bytes);
    if (n > 0) {
      for (ssize_t i = 0; i < n; ++i) takeIn(bytes[i]);
      // A caller who never stops sending is left to the reset.
      if (monotonicMs() >= deadline) return;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The end, a reset or a failure: nothing more is coming.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return;
    const double left = deadline - monotonicMs();
    if (!midSequence() || left <= 0) return;
    pollfd pfds[2] = {{inFd_, POLLIN, 0}, {hangupSignalFd(), POLLIN, 0}};
    const int r = ::poll(pfds, 2, static_cast<int>(common::ceilOf(left)));
    // A stop signal from the board is not to be kept waiting.
    if (r == 0 || (r > 0 && pfds[1].revents != 0) || (r < 0 && errno != EINTR)) return;
  }
}

void DescriptorLine::release() {
  if (inFd_ >= 0) {
    // Before the flags go back: the reads must not block.
    if (closeAtRelease_ && isSocket_) dropUnread();
    if (savedTerminal_) tcsetattr(inFd_, TCSANOW, savedTerminal_.get());
    if (outFlags_ >= 0) fcntl(outFd_, F_SETFL, outFlags_);
    if (inFlags_ >= 0) fcntl(inFd_, F_SETFL, inFlags_);
    // The next door on this port may open it; closing drops the lock.
    if (clearExclusive_) ioctl(inFd_, TIOCNXCL);
    if (closeAtRelease_) ::close(inFd_);
  }
  // A signal the released line has answered is spent; later waits must not wake on it.
  if (watchesSignals_) forgetHangupSignal();
  watchesSignals_ = false;
  savedTerminal_.reset();
  inFd_ = outFd_ = -1;
  inFlags_ = outFlags_ = -1;
  closeAtRelease_ = clearExclusive_ = false;
  isSocket_ = hasModemLines_ = false;
  hungUp_ = stalled_ = false;
}

bool DescriptorLine::isCallersFile(int fd) const {
  if (inFd_ < 0) return false;
  return sameOpenFile(fd, inFd_) || (outFd_ != inFd_ && sameOpenFile(fd, outFd_));
}

bool DescriptorLine::signalledAway() {
  if (!watchesSignals_ || !hangupSignalled()) return false;
  hungUp_ = true;
  return true;
}

void DescriptorLine::write(const std::string& bytes) {
  if (outFd_ < 0) throw PlatformError(FailureKind::DeviceIo, "the line is not open");
  // A caller who stopped reading gets nothing more: the error trap and the exits that follow
  // the stall must not wait out another one.
  if (stalled_) return;
  writeRaw(wireBytes(bytes));
}

void DescriptorLine::writeRaw(const std::string& bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  double stallStart = -1;
  while (left > 0 && !hungUp_ && !signalledAway()) {
    // A socket standing in for the line must not raise SIGPIPE when the far end has gone.
    const ssize_t n = isSocket_ ? ::send(outFd_, p, left, MSG_NOSIGNAL) : ::write(outFd_, p, left);
    if (n > 0) {
      p += n;
      left -= static_cast<std::size_t>(n);
      stallStart = -1;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const double now = monotonicMs();
      if (stallStart < 0) stallStart = now;
      const double waited = now - stallStart;
      if (waited >= stallLimitMs_) {
        stalled_ = true;
        throw PlatformError(FailureKind::DeviceIo, "the line stopped taking bytes");
      }
      // A hang-up signal ends the wait for a caller who has stopped reading.
      pollfd pfds[2] = {{outFd_, POLLOUT, 0}, {hangupSignalFd(), POLLIN, 0}};
      const int r = ::poll(pfds, 2, static_cast<int>(stallLimitMs_ - waited) + 1);
      if (r < 0 && errno != EINTR) failErrno("waiting to write");
      continue;  // ready, hung up or timed out: the next write or the clock tells which
    }
    if (n < 0 && (errno == EIO || errno == EPIPE || errno == ECONNRESET) && !hasModemLines_) {
      hungUp_ = true;  // the far end of a pseudo-terminal or socket is gone
      return;
    }
    if (n == 0) throw PlatformError(FailureKind::DeviceIo, "the line took no bytes");
    failErrno("writing to the line");
  }
}

std::optional<unsigned char> DescriptorLine::readByte(int waitMs) {
  if (inFd_ < 0) return std::nullopt;
  const double deadline = monotonicMs() + waitMs;
  for (;;) {
    if (const auto byte = takeWaiting()) return byte;
    const double left = deadline - monotonicMs();
    if (left <= 0 || hungUp_ || signalledAway()) return std::nullopt;
    pollfd pfds[2] = {{inFd_, POLLIN, 0}, {hangupSignalFd(), POLLIN, 0}};
    if (::poll(pfds, 2, static_cast<int>(common::ceilOf(left))) < 0 && errno != EINTR)
      failErrno("waiting for the caller");
  }
}

std::optional<unsigned char> DescriptorLine::takeWaiting() {
  // Read even after a hang-up: what the caller sent before it may still be there.
  for (;;) {
    unsigned char c = 0;
    const ssize_t n = ::read(inFd_, &c, 1);
    if (n == 1) {
      const int byte = takeIn(c);
      if (byte < 0) continue;  // a telnet command: look for the byte after it
      return static_cast<unsigned char>(byte);
    }
    if (n == 0) {
      hungUp_ = true;
      return std::nullopt;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::nullopt;
    if (errno == EIO || errno == ECONNRESET) {
      hungUp_ = true;
      return std::nullopt;
    }
    failErrno("reading from the line");
  }
}

bool DescriptorLine::carrier() {
  if (inFd_ < 0 || hungUp_ || signalledAway()) return false;
  if (hasModemLines_) {
    int bits = 0;
    if (ioctl(inFd_, TIOCMGET, &bits) != 0) {
      hungUp_ = true;  // the device itself has gone (a USB modem pulled out)
      return false;
    }
    return (bits & TIOCM_CAR) != 0;
  }
  // A socket whose peer has shut down its side has hung up, even if it could still read.
  const short gone = POLLHUP | POLLERR | POLLNVAL | (isSocket_ ? POLLRDHUP : 0);
  pollfd pfds[2] = {{inFd_, static_cast<short>(POLLIN | (isSocket_ ? POLLRDHUP : 0)), 0},
                    {outFd_, 0, 0}};
  const nfds_t count = outFd_ != inFd_ ? 2 : 1;
  if (::poll(pfds, count, 0) > 0 && ((pfds[0].revents | pfds[1].revents) & gone)) {
    hungUp_ = true;  // bytes sent before the hang-up can still be read
    return false;
  }
  return true;
}

bool DescriptorLine::clearToSend() {
  if (inFd_ < 0 || hungUp_ || signalledAway() || !hasModemLines_) return true;
  int bits = 0;
  if (ioctl(inFd_, TIOCMGET, &bits) != 0) {
    hungUp_ = true;
    return true;
  }
  return (bits & TIOCM_CTS) != 0;
}

void DescriptorLine::raiseDtr() {
  if (inFd_ < 0 || !hasModemLines_ || hungUp_) return;
  int dtr = TIOCM_DTR;
  if (ioctl(inFd_, TIOCMBIS, &dtr) != 0) failErrno("raising DTR");
}

}  // namespace platform
