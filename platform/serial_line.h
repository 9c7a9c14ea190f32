// The caller's line. An open text such as "COM1:2400,N,8,1,CS,DS,CD" names the port, the
// speed and the line settings. "COM1:" is /dev/ttyS0 and "COM2:" /dev/ttyS1; a port name that
// is an absolute device path (one trailing ':' dropped) opens that device, which is how a
// pseudo-terminal stands in for a modem. The line is raw, opened without becoming the
// controlling terminal, with HUPCL cleared so that closing keeps DTR up.
//
// The modem registers are answered from the open line with the PC's bit positions: status
// bit 7 carrier detect, bit 4 clear-to-send; control bit 0 DTR. A device without modem lines
// (a pseudo-terminal) has carrier until the far end hangs up and clear-to-send always.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct OpenText {
  std::string port;       // as written, e.g. "COM1:" or "/dev/pts/3"
  std::string device;     // the device path it names
  long speed = 0;         // bits per second; 0 when the text carries none
  char parity = 'N';      // 'N' or 'E' (also 'O', 'M', 'S' are understood)
  int dataBits = 8;
  int stopBits = 1;
};

// Parses an open text; throws PlatformError (BadFileName for an empty or unknown port name,
// BadMode for a speed or setting that is not one).
OpenText parseOpenText(const std::string& text);

class SerialLine {
 public:
  SerialLine() = default;
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;
  ~SerialLine();

  // Opens the line and raises DTR. Throws PlatformError.
  void open(const std::string& openText);
  // Takes an already open descriptor (inherited), setting it raw when it is a terminal.
  void adopt(int fd);
  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Closes the descriptor; DTR stays as it was.
  void close();

  // Writes every byte (waiting in poll when the device is full). Throws PlatformError
  // (DeviceIo) when the device fails; a hung-up far end only drops carrier.
  void write(const std::string& bytes);
  bool byteWaiting();
  // One byte, or -1 when none is waiting.
  int readByte();

  // Modem status register: bit 7 carrier, bit 4 clear-to-send.
  std::uint8_t modemStatus();
  // Modem control register: bit 0 DTR (bit 1 RTS).
  std::uint8_t modemControl();
  void setModemControl(std::uint8_t value);
  // False once the far end has hung up.
  bool carrier();

  long speed() const { return speed_; }

 private:
  void noteHangup() { hungUp_ = true; }

  int fd_ = -1;
  bool hasModemLines_ = false;
  bool hungUp_ = false;
  long speed_ = 0;
  int peeked_ = -1;
};

// The PC's table of serial base addresses, word at 0040:0002 (COM2). There is no such memory
// here; it is a two-byte emulation so the fix-and-restore steps keep their meaning.
struct PortTable {
  std::uint8_t low = 0xF8;
  std::uint8_t high = 0x02;
};

}  // namespace platform
