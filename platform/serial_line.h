// The caller's line. An open text such as "COM1:2400,N,8,1,CS,DS,CD" names the port, the
// speed and the line settings. "COM1:" is /dev/ttyS0 and "COM2:" /dev/ttyS1; a port name that
// is an absolute device path (one trailing ':' dropped) opens that device, which is how a
// pseudo-terminal stands in for a modem. The line is raw, opened without becoming the
// controlling terminal, with HUPCL cleared so that closing keeps DTR up.
//
// The modem registers are answered from the open line with the PC's bit positions: status
// bit 7 carrier detect, bit 4 clear-to-send; control bit 0 DTR. A device without modem lines
// (a pseudo-terminal) has carrier until the far end hangs up and clear-to-send always.
//
// A board may instead hand the caller over already connected: on standard input and output,
// as a telnet socket, or as a serial descriptor left open. Such a line has no modem lines:
// carrier is the peer still being there, clear-to-send is always set and DTR writes change
// nothing. On every line a stop signal from the board (see hangup_signal.h) reads as carrier
// lost, so the door leaves through its usual exit.
//
// A device opened by name is the door's alone while it is open: it is locked (flock) before
// anything else is done to it and marked exclusive (TIOCEXCL, which root ignores), so a second
// door given the same port fails without touching the first door's caller.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/telnet.h"

struct termios;

namespace platform {

enum class LineKind {
  Serial,  // a device opened from an open text, or a descriptor the board left open
  Stdio,   // read standard input, write standard output
  Socket,  // a connected telnet socket
};

// A line the board has handed over. Serial with a descriptor adopts that descriptor.
struct LineChoice {
  LineKind kind = LineKind::Serial;
  int fd = -1;
};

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

class SerialLine {
 public:
  SerialLine();
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;
  ~SerialLine();

  // Opens the line and raises DTR. Throws PlatformError: the kinds of parseOpenText, the
  // open's own failure (FileNotFound for a missing device, ...), DeviceUnavailable for a
  // device that is not a terminal or that another door holds ("in use by another door", with
  // nothing written to it and its settings untouched), BadMode when the settings are refused.
  void open(const std::string& openText);
  // Takes an already open descriptor (inherited), setting it raw when it is a terminal. The
  // descriptor is made non-blocking while it is held; close() gives it back its flags.
  // Throws PlatformError: BadFileName for a negative descriptor, DeviceUnavailable for one that
  // is not open.
  void adopt(int fd);
  // Takes the line a board handed over. Standard input, when a terminal, is made raw; its
  // settings and both descriptors' flags come back at close() and the descriptors stay open.
  // A socket speaks telnet from here on and is offered echo and no go-ahead at once. Throws
  // PlatformError (DeviceUnavailable) when a descriptor is not open or not a socket.
  void take(const LineChoice& choice);
  bool isOpen() const { return fd_ >= 0; }
  LineKind kind() const { return kind_; }
  // The descriptor the caller's bytes arrive on.
  int fd() const { return fd_; }
  // Closes the descriptor (standard I/O stays open); DTR stays as it was.
  void close();

  // Writes every byte (waiting in poll when the device is full). Throws PlatformError
  // (DeviceIo) when the device fails or stays full for the stall limit; a hung-up far end only
  // drops carrier. Once a write has stalled, later writes to the line are dropped at once
  // until it is closed.
  void write(const std::string& bytes);
  // How long a full line may take no bytes before the write fails; kWriteStallMs unless set.
  static constexpr int kWriteStallMs = 30000;
  void setWriteStallLimit(int ms) { stallLimitMs_ = ms; }
  // On a socket, telnet commands are taken out here and never show as a byte.
  bool byteWaiting();
  // One byte, or -1 when none is waiting.
  int readByte();

  // Modem status register: bit 7 carrier, bit 4 clear-to-send (bit 5 DSR, bit 6 ring on a
  // real modem line). A line that has hung up, or a closed one, reads clear-to-send without
  // carrier, so nobody waits for clear-to-send on a line that is gone.
  std::uint8_t modemStatus();
  // Modem control register: bit 0 DTR (bit 1 RTS). Without modem lines, and after close(),
  // the value written is remembered and read back; closing never lowers DTR. On standard I/O
  // and a socket writes are ignored and DTR and RTS read as set.
  std::uint8_t modemControl();
  void setModemControl(std::uint8_t value);
  // False once the far end has hung up (end of input, an I/O error, a reset), or once a stop
  // signal has arrived.
  bool carrier();

  long speed() const { return speed_; }

 private:
  void noteHangup() { hungUp_ = true; }

  void configure(const OpenText* settings);
  void takeStandardIo();
  void takeSocket(int fd);
  void writeRaw(const std::string& bytes);
  bool signalledAway();

  LineKind kind_ = LineKind::Serial;
  int fd_ = -1;
  int outFd_ = -1;     // where the caller's bytes go: fd_, or standard output
  int outFlags_ = -1;  // standard output's file flags, restored on close
  bool watchesSignals_ = false;
  bool madeExclusive_ = false;  // TIOCEXCL set by open(), cleared at close
  bool stalled_ = false;        // a write timed out: the caller has stopped reading
  int stallLimitMs_ = kWriteStallMs;
  std::unique_ptr<termios> savedTermios_;  // standard input's settings before raw mode
  TelnetFilter telnet_;
  bool hasModemLines_ = false;
  bool hungUp_ = false;
  bool isSocket_ = false;
  int adoptedFlags_ = -1;  // the inherited descriptor's file flags, restored on close
  long speed_ = 0;
  int peeked_ = -1;
  std::uint8_t control_ = 0;
  OpenText settings_;
};

// The PC's table of serial base addresses, word at 0040:0002 (COM2). There is no such memory
// here; it is a two-byte emulation so the fix-and-restore steps keep their meaning.
struct PortTable {
  std::uint8_t low = 0xF8;
  std::uint8_t high = 0x02;
};

}  // namespace platform
