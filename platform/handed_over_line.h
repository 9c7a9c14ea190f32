// The caller's line as a descriptor the board leaves open for the door (a DOOR32.SYS serial
// handle). A terminal is made raw and, when it has modem lines, watched through them; anything
// else (a socket standing in for the port) has carrier while its far end is there. The
// descriptor is closed at release, its file flags given back first.
#pragma once

#include "platform/descriptor_line.h"

namespace platform {

class HandedOverLine : public DescriptorLine {
 public:
  // Throws PlatformError (DeviceUnavailable) for a descriptor that is not open.
  explicit HandedOverLine(int fd);
};

}  // namespace platform
