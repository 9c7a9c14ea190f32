// The caller's line on a device opened by name from an open text (see open_text.h): a serial
// port, a USB modem, or a pseudo-terminal standing in for one. The device is raw, opened
// without becoming the controlling terminal, with HUPCL cleared so that closing keeps DTR up.
//
// The device is the door's alone while it is held: it is locked (flock) before anything else is
// done to it and marked exclusive (TIOCEXCL, which root ignores), so a second door given the
// same port fails without touching the first door's caller.
#pragma once

#include <string>

#include "platform/descriptor_line.h"

namespace platform {

class DeviceLine : public DescriptorLine {
 public:
  // Opens the device and raises DTR. Throws PlatformError: the kinds of parseOpenText, the
  // open's own failure (FileNotFound for a missing device, ...), DeviceUnavailable for a
  // device that is not a terminal or that another door holds ("in use by another door", with
  // nothing written to it and its settings untouched), BadMode when the settings are refused.
  explicit DeviceLine(const std::string& openText);

  // The open text's speed in bits per second; 0 when it named none and the device kept its own.
  long speed() const { return speed_; }

 private:
  long speed_ = 0;
};

}  // namespace platform
