// The caller's line on the door's standard input and output, as a board that runs the door on
// its own terminal hands it over. Standard input, when a terminal, is made raw; at release its
// settings and both descriptors' flags are given back and the descriptors stay open. There are
// no modem lines: carrier is the terminal still being there.
#pragma once

#include "platform/descriptor_line.h"

namespace platform {

class StdioLine : public DescriptorLine {
 public:
  // Throws PlatformError (DeviceUnavailable) when standard input or output is not open.
  StdioLine();
};

}  // namespace platform
