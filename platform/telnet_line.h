// The caller's line as a connected telnet socket a board hands over. The door is offered as
// echoing with no go-ahead at once; from then on telnet commands are taken out of what the
// caller sends and byte 255 is doubled in what the door sends (see telnet.h). There are no
// modem lines: carrier is the peer still being there, a half-closed or reset connection
// included. The release reads the rest of the caller's last Enter (and whatever else came) before
// closing the door's descriptor; the connection is not shut down, as the board may hold it too.
#pragma once

#include "platform/descriptor_line.h"
#include "platform/telnet.h"

namespace platform {

class TelnetLine : public DescriptorLine {
 public:
  // Throws PlatformError (DeviceUnavailable) when fd is not an open socket (left as it is).
  explicit TelnetLine(int fd);
  // Released here while the telnet state still says whether an Enter is half read.
  ~TelnetLine() override { release(); }

 protected:
  int takeIn(unsigned char byte) override { return telnet_.take(byte); }
  std::string wireBytes(const std::string& bytes) override { return TelnetFilter::escape(bytes); }
  bool midSequence() const override { return telnet_.midSequence(); }

 private:
  TelnetFilter telnet_;
};

}  // namespace platform
