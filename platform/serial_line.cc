// The caller's line: the open text's parsing, the termios set-up of the device, the byte
// traffic, and the modem registers answered from the device's modem lines (or, on a
// pseudo-terminal, standard I/O or a socket, from whether the far end is still there).
#include "platform/serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/failure.h"
#include "platform/hangup_signal.h"

namespace platform {

namespace {

// PC modem status and control register bits.
constexpr std::uint8_t kStatusCts = 16;
constexpr std::uint8_t kStatusDsr = 32;
constexpr std::uint8_t kStatusRing = 64;
constexpr std::uint8_t kStatusCarrier = 128;
constexpr std::uint8_t kControlDtr = 1;
constexpr std::uint8_t kControlRts = 2;

constexpr char kInUse[] = "in use by another door";

[[noreturn]] void fail(FailureKind kind, const std::string& what) {
  throw PlatformError(kind, what);
}

[[noreturn]] void fail(FailureKind kind, const std::string& doing, const std::string& reason) {
  throw PlatformError(kind, doing, reason);
}

[[noreturn]] void failErrno(const std::string& what) {
  const int err = errno;
  throw PlatformError(failureKindFromErrno(err), what, std::strerror(err));
}

struct SpeedName {
  long bps;
  speed_t code;
};

constexpr SpeedName kSpeeds[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},     {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},   {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200}, {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400},
};

const SpeedName* findSpeed(long bps) {
  for (const SpeedName& s : kSpeeds)
    if (s.bps == bps) return &s;
  return nullptr;
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equalsNoCase(const std::string& a, const char* b) {
  const std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

bool allDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

long parseSpeed(const std::string& text) {
  if (text.empty()) return 0;
  if (!allDigits(text)) fail(FailureKind::BadMode, "not a line speed: " + text);
  // Leading zeros are harmless; more digits than any speed has are not.
  std::size_t i = 0;
  while (i + 1 < text.size() && text[i] == '0') ++i;
  if (text.size() - i > 6) fail(FailureKind::BadMode, "not a line speed: " + text);
  const long bps = std::stol(text.substr(i));
  if (!findSpeed(bps)) fail(FailureKind::BadMode, "not a line speed: " + text);
  return bps;
}

std::vector<std::string> splitCommas(const std::string& text) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    fields.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

void requireOpen(int fd) {
  if (fd < 0 || fcntl(fd, F_GETFL) < 0)
    fail(FailureKind::DeviceUnavailable, "descriptor " + std::to_string(fd) + " is not open");
}

double monotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

}  // namespace

OpenText parseOpenText(const std::string& text) {
  OpenText out;
  const std::size_t comma = text.find(',');
  const std::string head = text.substr(0, comma);
  const std::string settings = comma == std::string::npos ? "" : text.substr(comma + 1);

  std::string speedText;
  if (!head.empty() && head[0] == '/') {
    const std::size_t colon = head.rfind(':');
    out.device = head.substr(0, colon);
    out.port = out.device;
    if (colon != std::string::npos) speedText = head.substr(colon + 1);
    if (out.device.find('\0') != std::string::npos) fail(FailureKind::BadFileName, "bad port name");
  } else {
    const std::size_t colon = head.find(':');
    if (colon == std::string::npos) fail(FailureKind::BadFileName, "bad port name: " + head);
    out.port = head.substr(0, colon + 1);
    static const char* const kPorts[] = {"COM1:", "COM2:", "COM3:", "COM4:"};
    for (int i = 0; i < 4; ++i)
      if (equalsNoCase(out.port, kPorts[i])) out.device = "/dev/ttyS" + std::to_string(i);
    if (out.device.empty()) fail(FailureKind::BadFileName, "bad port name: " + out.port);
    speedText = head.substr(colon + 1);
  }
  out.speed = parseSpeed(speedText);

  if (comma == std::string::npos) return out;
  const std::vector<std::string> fields = splitCommas(settings);
  if (!fields[0].empty()) {
    const char p = fields[0].size() == 1 ? upper(fields[0][0]) : '?';
    if (p != 'N' && p != 'E' && p != 'O' && p != 'M' && p != 'S')
      fail(FailureKind::BadMode, "bad parity: " + fields[0]);
    out.parity = p;
  }
  if (fields.size() > 1 && !fields[1].empty()) {
    const std::string& f = fields[1];
    if (f.size() != 1 || f[0] < '5' || f[0] > '8')
      fail(FailureKind::BadMode, "bad data bits: " + f);
    out.dataBits = f[0] - '0';
  }
  if (fields.size() > 2 && !fields[2].empty()) {
    const std::string& f = fields[2];
    if (f != "1" && f != "2") fail(FailureKind::BadMode, "bad stop bits: " + f);
    out.stopBits = f[0] - '0';
  }
  // The options after the stop bits are time-outs on modem lines; the door watches carrier
  // and clear-to-send itself, so they change nothing here.
  return out;
}

SerialLine::SerialLine() = default;

SerialLine::~SerialLine() {
  close();
}

void SerialLine::open(const std::string& openText) {
  close();
  OpenText settings = parseOpenText(openText);
  const std::string doing = "opening " + settings.device;
  const int fd = ::open(settings.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // Held exclusively by another door (TIOCEXCL refuses everyone but root).
  if (fd < 0 && errno == EBUSY) fail(FailureKind::DeviceUnavailable, doing, kInUse);
  if (fd < 0) failErrno(doing);
  // The lock comes before anything else is done to the device: a second door on the same port
  // (a node whose drop file names another node's line) must leave that caller's line untouched.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) fail(FailureKind::DeviceUnavailable, doing, kInUse);
    errno = err;
    failErrno(doing);
  }
  fd_ = fd;
  outFd_ = fd;
  settings_ = settings;
  try {
    termios probe{};
    if (tcgetattr(fd_, &probe) != 0)
      throw PlatformError(FailureKind::DeviceUnavailable, doing, "not a serial line");
    // Other programs that open the device by name are refused too, unless they are root.
    int wasExclusive = 0;
    if (ioctl(fd_, TIOCGEXCL, &wasExclusive) != 0) wasExclusive = 0;
    if (!wasExclusive && ioctl(fd_, TIOCEXCL) == 0) madeExclusive_ = true;
    configure(&settings_);
  } catch (...) {
    if (madeExclusive_) ioctl(fd_, TIOCNXCL);
    madeExclusive_ = false;
    ::close(fd_);
    fd_ = -1;
    outFd_ = -1;
    throw;
  }
  speed_ = settings_.speed;
  // A board's stop signal ends the visit through the carrier-lost exit on this line too.
  watchesSignals_ = true;
}

void SerialLine::adopt(int fd) {
  close();
  if (fd < 0) fail(FailureKind::BadFileName, "no line to adopt");
  requireOpen(fd);
  fd_ = fd;
  outFd_ = fd;
  settings_ = OpenText{};
  adoptedFlags_ = fcntl(fd_, F_GETFL);
  if (adoptedFlags_ >= 0) fcntl(fd_, F_SETFL, adoptedFlags_ | O_NONBLOCK);
  struct stat st {};
  isSocket_ = fstat(fd_, &st) == 0 && S_ISSOCK(st.st_mode);
  if (isatty(fd_)) {
    configure(nullptr);
  } else {
    hasModemLines_ = false;
    control_ = kControlDtr | kControlRts;
  }
  speed_ = 0;
  // Handed over by the board, the caller can only leave by going away; a signal says so too.
  watchesSignals_ = true;
}

void SerialLine::take(const LineChoice& choice) {
  switch (choice.kind) {
    case LineKind::Serial:
      close();
      requireOpen(choice.fd);  // a missing descriptor is a device the board did not give
      adopt(choice.fd);
      return;
    case LineKind::Stdio:
      takeStandardIo();
      return;
    case LineKind::Socket:
      takeSocket(choice.fd);
      return;
  }
}

void SerialLine::takeStandardIo() {
  close();
  requireOpen(STDIN_FILENO);
  requireOpen(STDOUT_FILENO);
  if (isatty(STDIN_FILENO)) {
    auto saved = std::make_unique<termios>();
    if (tcgetattr(STDIN_FILENO, saved.get()) != 0) failErrno("tcgetattr");
    termios raw = *saved;
    makeLineSettings(raw, nullptr);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) failErrno("raw mode on standard input");
    savedTermios_ = std::move(saved);
  }
  kind_ = LineKind::Stdio;
  fd_ = STDIN_FILENO;
  outFd_ = STDOUT_FILENO;
  // The two usually share one open file (the board's pty), so the flags are read before either
  // is changed and each is given back what it had.
  adoptedFlags_ = fcntl(fd_, F_GETFL);
  outFlags_ = fcntl(outFd_, F_GETFL);
  fcntl(fd_, F_SETFL, adoptedFlags_ | O_NONBLOCK);
  fcntl(outFd_, F_SETFL, outFlags_ | O_NONBLOCK);
  hasModemLines_ = false;
  control_ = kControlDtr | kControlRts;
  watchesSignals_ = true;
}

void SerialLine::takeSocket(int fd) {
  close();
  requireOpen(fd);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
    fail(FailureKind::DeviceUnavailable, "descriptor " + std::to_string(fd) + " is not a socket");
  adopt(fd);
  kind_ = LineKind::Socket;
  telnet_ = TelnetFilter{};
  // The door echoes every key itself and reads keys as they come.
  writeRaw(TelnetFilter::offer());
}

// Raw mode; CLOCAL so neither open nor reads depend on carrier; HUPCL off so that closing
// leaves DTR up for the BBS; no flow control, since the door waits for clear-to-send itself.
void makeLineSettings(termios& t, const OpenText* settings) {
  cfmakeraw(&t);
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~(HUPCL | CRTSCTS);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (!settings) return;
  if (settings->speed > 0) {
    const SpeedName* s = findSpeed(settings->speed);
    if (!s || cfsetispeed(&t, s->code) != 0 || cfsetospeed(&t, s->code) != 0)
      fail(FailureKind::BadMode, "line speed refused");
  }
  if (settings->dataBits < 5 || settings->dataBits > 8) fail(FailureKind::BadMode, "bad data bits");
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
  static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag |= kSizes[settings->dataBits - 5];
  switch (settings->parity) {
    case 'E':
      t.c_cflag |= PARENB;
      break;
    case 'O':
      t.c_cflag |= PARENB | PARODD;
      break;
    case 'M':
      t.c_cflag |= PARENB | PARODD | CMSPAR;
      break;
    case 'S':
      t.c_cflag |= PARENB | CMSPAR;
      break;
    default:
      break;
  }
  if (settings->stopBits == 2) t.c_cflag |= CSTOPB;
}

void SerialLine::configure(const OpenText* settings) {
  termios t{};
  if (tcgetattr(fd_, &t) != 0) failErrno("tcgetattr");
  makeLineSettings(t, settings);
  if (tcsetattr(fd_, TCSANOW, &t) != 0)
    fail(FailureKind::BadMode, std::string("line settings refused: ") + std::strerror(errno));

  int bits = 0;
  if (ioctl(fd_, TIOCMGET, &bits) == 0) {
    hasModemLines_ = true;
    int raise = TIOCM_DTR | TIOCM_RTS;
    if (ioctl(fd_, TIOCMBIS, &raise) != 0) failErrno("raising DTR");
  } else if (errno == ENOTTY || errno == EINVAL) {
    hasModemLines_ = false;  // a pseudo-terminal
  } else {
    failErrno("reading the modem lines");
  }
  control_ = kControlDtr | kControlRts;
}

void SerialLine::close() {
  if (fd_ >= 0 && kind_ == LineKind::Stdio) {
    if (savedTermios_) tcsetattr(fd_, TCSANOW, savedTermios_.get());
    if (outFlags_ >= 0) fcntl(outFd_, F_SETFL, outFlags_);
    if (adoptedFlags_ >= 0) fcntl(fd_, F_SETFL, adoptedFlags_);
  } else if (fd_ >= 0) {
    if (adoptedFlags_ >= 0) fcntl(fd_, F_SETFL, adoptedFlags_);
    // The next door on this port may open it; closing drops the lock.
    if (madeExclusive_) ioctl(fd_, TIOCNXCL);
    ::close(fd_);
  }
  // A signal the closed line has answered is spent; later waits must not wake on it.
  if (watchesSignals_) forgetHangupSignal();
  watchesSignals_ = false;
  madeExclusive_ = false;
  stalled_ = false;
  savedTermios_.reset();
  kind_ = LineKind::Serial;
  fd_ = -1;
  outFd_ = -1;
  outFlags_ = -1;
  adoptedFlags_ = -1;
  isSocket_ = false;
  hasModemLines_ = false;
  hungUp_ = false;
  peeked_ = -1;
}

bool SerialLine::signalledAway() {
  if (!watchesSignals_ || !hangupSignalled()) return false;
  noteHangup();
  return true;
}

void SerialLine::write(const std::string& bytes) {
  if (fd_ < 0) fail(FailureKind::DeviceIo, "the line is not open");
  // A caller who stopped reading gets nothing more: the error trap and the exits that follow
  // the stall must not wait out another one.
  if (stalled_) return;
  writeRaw(kind_ == LineKind::Socket ? TelnetFilter::escape(bytes) : bytes);
}

void SerialLine::writeRaw(const std::string& bytes) {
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
        fail(FailureKind::DeviceIo, "the line stopped taking bytes");
      }
      // A hang-up signal ends the wait for a caller who has stopped reading.
      pollfd pfds[2] = {{outFd_, POLLOUT, 0}, {hangupSignalFd(), POLLIN, 0}};
      const int r = ::poll(pfds, 2, static_cast<int>(stallLimitMs_ - waited) + 1);
      if (r < 0 && errno != EINTR) failErrno("waiting to write");
      continue;  // ready, hung up or timed out: the next write or the clock tells which
    }
    if (n < 0 && (errno == EIO || errno == EPIPE || errno == ECONNRESET) && !hasModemLines_) {
      noteHangup();  // the far end of a pseudo-terminal or socket is gone
      return;
    }
    if (n == 0) fail(FailureKind::DeviceIo, "the line took no bytes");
    failErrno("writing to the line");
  }
}

bool SerialLine::byteWaiting() {
  if (peeked_ >= 0) return true;
  // Read even after a hang-up: what the caller sent before it is still there.
  if (fd_ < 0) return false;
  for (;;) {
    unsigned char c = 0;
    const ssize_t n = ::read(fd_, &c, 1);
    if (n == 1) {
      const int byte = kind_ == LineKind::Socket ? telnet_.take(c) : c;
      if (byte < 0) continue;  // a telnet command: look for the byte after it
      peeked_ = byte;
      return true;
    }
    if (n == 0) {
      noteHangup();
      return false;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
    if (errno == EIO || errno == ECONNRESET) {
      noteHangup();
      return false;
    }
    failErrno("reading from the line");
  }
}

int SerialLine::readByte() {
  if (!byteWaiting()) return -1;
  const int c = peeked_;
  peeked_ = -1;
  return c;
}

bool SerialLine::carrier() {
  if (fd_ < 0 || hungUp_ || signalledAway()) return false;
  if (hasModemLines_) {
    int bits = 0;
    if (ioctl(fd_, TIOCMGET, &bits) != 0) {
      noteHangup();  // the device itself has gone (a USB modem pulled out)
      return false;
    }
    return (bits & TIOCM_CAR) != 0;
  }
  // A socket whose peer has shut down its side has hung up, even if it could still read.
  const short gone = POLLHUP | POLLERR | POLLNVAL | (isSocket_ ? POLLRDHUP : 0);
  pollfd pfds[2] = {{fd_, static_cast<short>(POLLIN | (isSocket_ ? POLLRDHUP : 0)), 0},
                    {outFd_, 0, 0}};
  const nfds_t count = outFd_ != fd_ ? 2 : 1;
  if (::poll(pfds, count, 0) > 0 && ((pfds[0].revents | pfds[1].revents) & gone)) {
    noteHangup();  // bytes sent before the hang-up can still be read
    return false;
  }
  return true;
}

std::uint8_t SerialLine::modemStatus() {
  if (fd_ < 0 || hungUp_ || signalledAway()) return kStatusCts;
  if (!hasModemLines_) return carrier() ? kStatusCarrier | kStatusCts : kStatusCts;
  int bits = 0;
  if (ioctl(fd_, TIOCMGET, &bits) != 0) {
    noteHangup();
    return kStatusCts;
  }
  std::uint8_t status = 0;
  if (bits & TIOCM_CAR) status |= kStatusCarrier;
  if (bits & TIOCM_CTS) status |= kStatusCts;
  if (bits & TIOCM_DSR) status |= kStatusDsr;
  if (bits & TIOCM_RNG) status |= kStatusRing;
  return status;
}

std::uint8_t SerialLine::modemControl() {
  if (fd_ < 0 || !hasModemLines_) return control_;
  int bits = 0;
  if (ioctl(fd_, TIOCMGET, &bits) != 0) return control_;
  std::uint8_t value = control_ & ~(kControlDtr | kControlRts);
  if (bits & TIOCM_DTR) value |= kControlDtr;
  if (bits & TIOCM_RTS) value |= kControlRts;
  return value;
}

void SerialLine::setModemControl(std::uint8_t value) {
  // A board's telnet or standard I/O line has no DTR: it stays up as far as the door can tell.
  if (kind_ != LineKind::Serial) return;
  control_ = value;
  if (fd_ < 0 || !hasModemLines_ || hungUp_) return;
  int on = 0, off = 0;
  ((value & kControlDtr) ? on : off) |= TIOCM_DTR;
  ((value & kControlRts) ? on : off) |= TIOCM_RTS;
  if (on && ioctl(fd_, TIOCMBIS, &on) != 0) failErrno("setting the modem lines");
  if (off && ioctl(fd_, TIOCMBIC, &off) != 0) failErrno("setting the modem lines");
}

}  // namespace platform
