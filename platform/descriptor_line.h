// What the lines carried by file descriptors share: the caller's bytes read from one
// descriptor and written to another (usually the same), both non-blocking while held; the
// write-stall rule; carrier and clear-to-send from the modem lines of a terminal that has them,
// and otherwise from whether the far end is still there (POLLHUP, end of input, EIO, a reset);
// a board's stop signal read as lost carrier; and a release driven by what the kind recorded
// as it took the line (flags and terminal settings to give back, exclusive mode to clear,
// whether to close, a socket's unread bytes read first).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/caller_line.h"
#include "platform/open_text.h"

struct termios;

namespace platform {

// Throws PlatformError (DeviceUnavailable) unless fd is an open descriptor: one the board
// promised and did not give.
void requireOpenDescriptor(int fd);

class DescriptorLine : public CallerLine {
 public:
  ~DescriptorLine() override;

  std::optional<unsigned char> readByte(int waitMs = 0) override;
  int waitFd() const override { return inFd_; }
  void write(const std::string& bytes) override;
  void setWriteStallLimit(int ms) override { stallLimitMs_ = ms; }
  bool carrier() override;
  bool clearToSend() override;
  void raiseDtr() override;
  void release() override;
  bool isCallersFile(int fd) const override;

 protected:
  DescriptorLine();

  // Holds the descriptors (out may be in), made non-blocking until release gives them back
  // their flags; closeAtRelease closes in then. From here on a failing constructor of the kind
  // leaves the release to this class's destructor.
  void hold(int in, int out, bool closeAtRelease);
  // Makes the held terminal raw (with the open text's settings when given); one with modem
  // lines has DTR and RTS raised and answers carrier and clear-to-send from them.
  void setUpTerminal(const OpenText* settings);
  // Gives the terminal these settings back at release.
  void restoreTerminalAtRelease(const termios& settings);
  // Clears the exclusive mode at release (set by the kind, which opened the device).
  void clearExclusiveAtRelease() { clearExclusive_ = true; }
  // The line is taken: from here on a stop signal reads as lost carrier, and release answers
  // it. A line that failed to be taken leaves a signal for whatever comes next.
  void watchStopSignals() { watchesSignals_ = true; }
  // Writes bytes as they are, ignoring a stall already met (for what a kind says first).
  void writeRaw(const std::string& bytes);

  // The kind's framing: a byte from the far end becomes the door's byte, or -1 for none.
  virtual int takeIn(unsigned char byte) { return byte; }
  // The door's bytes as they go on the wire.
  virtual std::string wireBytes(const std::string& bytes) { return bytes; }
  // Whether the far end is part way through something it sends as one (a telnet Enter's CR
  // without its LF or NUL yet): what is left of it comes at once, so the release waits for it.
  virtual bool midSequence() const { return false; }

 private:
  std::optional<unsigned char> takeWaiting();
  bool signalledAway();
  // Reads and drops what the caller sent that the door did not read, waiting up to this long
  // for the rest of a sequence under way.
  void dropUnread();
  static constexpr int kDropUnreadMs = 200;

  int inFd_ = -1;
  int outFd_ = -1;
  int inFlags_ = -1;   // given back at release
  int outFlags_ = -1;  // when out is a descriptor of its own
  bool closeAtRelease_ = false;
  bool clearExclusive_ = false;
  bool watchesSignals_ = false;
  std::unique_ptr<termios> savedTerminal_;
  bool isSocket_ = false;  // a socket must not raise SIGPIPE and reports a half-closed far end
  bool hasModemLines_ = false;
  bool hungUp_ = false;
  bool stalled_ = false;  // a write timed out: the caller has stopped reading
  int stallLimitMs_ = kWriteStallMs;
};

}  // namespace platform
