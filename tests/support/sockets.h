// A connected pair of stream sockets, as a board hands a telnet caller's line to the door: a
// Unix socket pair, or a TCP connection on the loopback (which, unlike the pair, can be reset).
#pragma once

namespace test_support {

enum class SocketKind { Unix, Tcp };

struct SocketEnds {
  int door = -1;
  int caller = -1;
  bool ok() const { return door >= 0 && caller >= 0; }
};

// Both ends close on exec. When the pair cannot be made, ok() is false and whichever end was
// opened is still the caller's to close.
SocketEnds connectedSockets(SocketKind kind);

}  // namespace test_support
