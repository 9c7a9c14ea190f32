// Connected socket pairs over a Unix socket pair or TCP on the loopback.
#include "tests/support/sockets.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test_support {

SocketEnds connectedSockets(SocketKind kind) {
  SocketEnds ends;
  if (kind == SocketKind::Unix) {
    int sv[2];
    // If socketpair fails, both ends stay -1.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) == 0) {
      ends.door = sv[0];
      ends.caller = sv[1];
    }
    return ends;
  }
  // The TCP listener binds with a zero port, so the system picks a free one. getsockname then
  // writes that port back into a, so connect reaches it.
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (listener >= 0 && bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      listen(listener, 1) == 0 &&
      getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length) == 0) {
    ends.caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A loopback connect completes through the listen queue of one before accept4 runs. A failed
    // accept leaves door at -1 while caller may be open.
    if (ends.caller >= 0 && connect(ends.caller, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
      ends.door = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  }
  // The listener is closed whether or not the pair was made.
  if (listener >= 0) close(listener);
  return ends;
}

}  // namespace test_support
