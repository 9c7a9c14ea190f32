// Taking a board's telnet socket as the caller's line.
#include "platform/telnet_line.h"

#include <sys/stat.h>

#include <string>

#include "platform/failure.h"

namespace platform {

TelnetLine::TelnetLine(int fd) {
  requireOpenDescriptor(fd);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
    throw PlatformError(FailureKind::DeviceUnavailable,
                        "descriptor " + std::to_string(fd) + " is not a socket");
  hold(fd, fd, true);
  watchStopSignals();
  // The door echoes every key itself and reads keys as they come.
  writeRaw(TelnetFilter::offer());
}

}  // namespace platform
