// Opening a device line by name: the lock and exclusive mode that keep a second door off it,
// then the line settings of the open text.
#include "platform/device_line.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/failure.h"

namespace platform {

namespace {

constexpr char kInUse[] = "in use by another door";

}  // namespace

DeviceLine::DeviceLine(const std::string& openText) {
  const OpenText settings = parseOpenText(openText);
  const std::string doing = "opening " + settings.device;
  const int fd = ::open(settings.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // Held exclusively by another door (TIOCEXCL refuses everyone but root).
  if (fd < 0 && errno == EBUSY) throw PlatformError(FailureKind::DeviceUnavailable, doing, kInUse);
  if (fd < 0) {
    const int err = errno;
    throw PlatformError(failureKindFromErrno(err), doing, std::strerror(err));
  }
  // The lock comes before anything else is done to the device: a second door on the same port
  // (a node whose drop file names another node's line) must leave that caller's line untouched.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) throw PlatformError(FailureKind::DeviceUnavailable, doing, kInUse);
    throw PlatformError(failureKindFromErrno(err), doing, std::strerror(err));
  }
  // From here a failure is released (and the descriptor closed) by the base's destructor.
  hold(fd, fd, true);
  termios probe{};
  if (tcgetattr(fd, &probe) != 0)
    throw PlatformError(FailureKind::DeviceUnavailable, doing, "not a serial line");
  // Other programs that open the device by name are refused too, unless they are root.
  int wasExclusive = 0;
  if (ioctl(fd, TIOCGEXCL, &wasExclusive) != 0) wasExclusive = 0;
  if (!wasExclusive && ioctl(fd, TIOCEXCL) == 0) clearExclusiveAtRelease();
  setUpTerminal(&settings);
  speed_ = settings.speed;
  // A board's stop signal ends the visit through the carrier-lost exit on this line too.
  watchStopSignals();
}

}  // namespace platform
