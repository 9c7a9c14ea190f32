// Taking over a descriptor the board left open.
#include "platform/handed_over_line.h"

#include <unistd.h>

namespace platform {

HandedOverLine::HandedOverLine(int fd) {
  // A missing descriptor is a device the board did not give.
  requireOpenDescriptor(fd);
  hold(fd, fd, true);
  if (isatty(fd)) setUpTerminal(nullptr);
  // Handed over by the board, the caller can only leave by going away; a signal says so too.
  watchStopSignals();
}

}  // namespace platform
