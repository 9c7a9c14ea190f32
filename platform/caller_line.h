// The caller's line as the door sees it, whatever carries it: bytes in and out, whether the
// caller is still there (carrier), whether the far end takes bytes now (clear-to-send), and
// letting go at the end with DTR left up so the board keeps the caller. Each kind of line (a
// device opened by name, standard I/O, a telnet socket, a descriptor the board hands over) is
// one implementation; caller_line_factory.h picks it.
//
// A line without modem lines has clear-to-send always, and carrier until its far end goes
// away. A line that has hung up has clear-to-send too, so nobody waits on a line that is gone.
#pragma once

#include <optional>
#include <string>

namespace platform {

class CallerLine {
 public:
  CallerLine() = default;
  CallerLine(const CallerLine&) = delete;
  CallerLine& operator=(const CallerLine&) = delete;
  // Releases the line if that has not been done.
  virtual ~CallerLine() = default;

  // One byte from the caller, waiting up to waitMs for it (0: only one already waiting).
  // Telnet commands never show as bytes. What the caller sent before hanging up is still read
  // where the carrier keeps it. Throws PlatformError when the line fails.
  virtual std::optional<unsigned char> readByte(int waitMs = 0) = 0;
  // A descriptor to poll with the keyboard: readable when a byte may be waiting or the line has
  // hung up. -1 once released.
  virtual int waitFd() const = 0;

  // Writes every byte, waiting while the line is full. Throws PlatformError (DeviceIo) when
  // the line fails or takes nothing for the stall limit; from then on writes are dropped at
  // once, so the exits that follow do not wait out a second stall. A hung-up far end only
  // drops carrier.
  virtual void write(const std::string& bytes) = 0;
  static constexpr int kWriteStallMs = 30000;
  virtual void setWriteStallLimit(int ms) = 0;

  // False once the caller has gone (carrier dropped, end of input, a reset) or a stop signal
  // has come from the board.
  virtual bool carrier() = 0;
  virtual bool clearToSend() = 0;
  // Raises DTR where there is one; a line without modem lines has nothing to raise.
  virtual void raiseDtr() = 0;
  // Lets go of the line: DTR stays up, a device's lock goes, standard I/O is given back as it
  // was found, a socket's unread bytes are read so that closing it ends the connection without
  // a reset. Nothing else may be done with the line afterwards.
  virtual void release() = 0;

  // Whether fd is open on the caller's line, so nothing meant for the operator goes there.
  virtual bool isCallersFile(int fd) const = 0;
};

}  // namespace platform
