// A telnet caller on the far end of a connected socket: a Unix socket pair, or a TCP connection
// on the loopback (which can also be reset). The door's end is handed over as a descriptor; the
// caller's bytes are collected by a reader thread as they arrive.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/sockets.h"

namespace test_support {

class SocketCaller {
 public:
  using Kind = SocketKind;
  explicit SocketCaller(Kind kind = Kind::Unix);
  ~SocketCaller();
  SocketCaller(const SocketCaller&) = delete;
  SocketCaller& operator=(const SocketCaller&) = delete;

  // The door's end. Whoever takes it closes it; releaseDoorEnd() says it has been taken.
  int doorEnd() const { return door_; }
  void releaseDoorEnd() { door_ = -1; }

  void type(const std::string& bytes);
  // Everything received so far.
  std::string received();
  // Waits (up to timeoutMs) until text has arrived at least `times` times.
  bool waitFor(const std::string& text, int times, int timeoutMs);
  // Waits (up to timeoutMs) until more than `size` bytes have arrived; false when none came.
  bool waitForMore(std::size_t size, int timeoutMs);
  // Waits (up to timeoutMs) until the door closes its end.
  bool waitForEnd(int timeoutMs);
  // How the connection ended: 0 for an end of file, else the error the last read met (a reset
  // is ECONNRESET). Only meaningful once waitForEnd has said it ended.
  int endError();

  // The ways a caller goes: closing, a reset (TCP only), or an end of what it sends.
  void hangUp();
  void reset();
  void endOutput();

 private:
  void readLoop();
  void stopReader();

  int door_ = -1;
  int caller_ = -1;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string received_;
  bool ended_ = false;
  int endError_ = 0;
  int stopPipe_[2] = {-1, -1};
  std::thread reader_;
};

}  // namespace test_support
