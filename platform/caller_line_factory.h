// Choosing the caller's line once, at start-up: a device opened from the drop file's open text,
// or the line a board hands over already connected (the command line's --stdio or --socket, or
// DOOR32.SYS).
#pragma once

#include <memory>
#include <string>

#include "platform/caller_line.h"

namespace platform {

enum class LineKind {
  Serial,  // a descriptor the board left open (DOOR32.SYS comm type 1)
  Stdio,   // read standard input, write standard output
  Socket,  // a connected telnet socket
};

// A line the board has handed over: its kind and, for Serial and Socket, its descriptor.
struct LineChoice {
  LineKind kind = LineKind::Serial;
  int fd = -1;
};

// Opens the device an open text names (see device_line.h). Throws PlatformError.
std::unique_ptr<CallerLine> openCallerLine(const std::string& openText);
// Takes the line a board handed over. Throws PlatformError (DeviceUnavailable) when its
// descriptor is not open, or is not a socket for Socket; a refused descriptor is left open.
std::unique_ptr<CallerLine> takeCallerLine(const LineChoice& choice);

}  // namespace platform
