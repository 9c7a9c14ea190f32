// An open text such as "COM1:2400,N,8,1,CS,DS,CD": the port, the speed and the line settings a
// device line is opened with. "COM1:" is /dev/ttyS0 and "COM2:" /dev/ttyS1; a port name that
// is an absolute device path (one trailing ':' dropped) names that device, which is how a
// pseudo-terminal stands in for a modem.
#pragma once

#include <string>

struct termios;

namespace platform {

struct OpenText {
  std::string port;    // as written, e.g. "COM1:" or "/dev/pts/3"
  std::string device;  // the device path it names
  long speed = 0;      // bits per second; 0 when the text carries none
  char parity = 'N';   // 'N' or 'E' (also 'O', 'M', 'S' are understood)
  int dataBits = 8;
  int stopBits = 1;
};

// Parses an open text: port, then speed digits, then ",parity,data bits,stop bits" and options
// (CS, DS, CD, RS, ...) that are accepted and ignored; an empty field keeps its default. Port
// names COM1: to COM4: are compared without regard to case and name /dev/ttyS0 to /dev/ttyS3.
// An absolute path is a port of its own: it runs up to the first ',' and, when it holds a ':',
// the text after the last ':' is the speed (so a device path with ':' in it needs a trailing
// ':'). Throws PlatformError: BadFileName for an empty, relative or unknown port name
// ("COM0:", "LPT1:"), BadMode for a speed that is not a termios speed (50..230400) or a
// parity, data-bit or stop-bit field that is not one.
OpenText parseOpenText(const std::string& text);

// Makes a terminal's settings those of the door's line: raw, CLOCAL, HUPCL cleared, no flow
// control, and, when given, the open text's speed, parity, data bits and stop bits. Apart so
// it can be checked: a pseudo-terminal forces 8 data bits and no parity whatever it is told.
void makeLineSettings(termios& t, const OpenText* settings);

}  // namespace platform
