// The one blocking primitive: a poll() on the program's input descriptors with a deadline
// kept on the monotonic clock, so that a signal does not stretch or cut the wait.
#include "platform/wait.h"

#include <poll.h>
#include <time.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/whole_number.h"
#include "platform/failure.h"
#include "platform/hangup_signal.h"

namespace platform {

namespace {

// A real poll on a manual clock is capped so that tests which nobody feeds run fast; the cap
// still gives another thread of a test (a caller typing, a sysop pressing a key) time to act.
constexpr int kManualPollMs = 20;

double monotonicNow() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Whole milliseconds, rounded up so a wait never ends before its time-out.
int toPollMs(double seconds) {
  if (seconds <= 0) return 0;
  const double ms = common::ceilOf(seconds * 1000.0);
  return ms >= INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// Polls until a descriptor is ready or timeoutSeconds (< 0: no bound) have passed.
bool pollFor(std::vector<pollfd>& fds, double timeoutSeconds) {
  const bool bounded = timeoutSeconds >= 0;
  const double deadline = bounded ? monotonicNow() + timeoutSeconds : 0;
  int ms = bounded ? toPollMs(timeoutSeconds) : -1;
  for (;;) {
    const int n = ::poll(fds.data(), fds.size(), ms);
    // POLLHUP, POLLERR and POLLNVAL count as ready: the caller's next read tells it what
    // happened, and not counting them would turn the wait into a spin.
    if (n > 0) return true;
    if (n < 0 && errno != EINTR)
      throw PlatformError(failureKindFromErrno(errno),
                          std::string("poll: ") + std::strerror(errno));
    if (!bounded) continue;
    const double left = deadline - monotonicNow();
    if (left <= 0) return false;
    // A time-out beyond INT_MAX milliseconds is polled in pieces.
    ms = toPollMs(left);
  }
}

}  // namespace

bool waitForInput(std::initializer_list<int> fds, double timeoutSeconds, Clock& clock) {
  std::vector<pollfd> watched;
  for (int fd : fds)
    if (fd >= 0) watched.push_back(pollfd{fd, POLLIN, 0});
  // A hang-up signal ends whatever the door was waiting for.
  if (hangupSignalFd() >= 0) watched.push_back(pollfd{hangupSignalFd(), POLLIN, 0});
  if (std::isnan(timeoutSeconds)) timeoutSeconds = 0;

  if (!clock.isManual() || timeoutSeconds < 0) return pollFor(watched, timeoutSeconds);

  const double realWait =
      timeoutSeconds < kManualPollMs / 1000.0 ? timeoutSeconds : kManualPollMs / 1000.0;
  if (pollFor(watched, realWait)) return true;
  clock.advance(timeoutSeconds);
  return false;
}

}  // namespace platform
