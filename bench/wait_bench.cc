// Idle cost of a wait: five seconds on a pipe nobody writes to, with the system clock, and the
// CPU time and wake-ups that cost. Both should be indistinguishable from zero.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "platform/clock.h"
#include "platform/wait.h"

namespace {

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec +
         u.ru_stime.tv_usec / 1e6;
}

long contextSwitches() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_nvcsw + u.ru_nivcsw;
}

}  // namespace

int main() {
  int fds[2];
  if (pipe(fds) != 0) {
    std::perror("pipe");
    return 1;
  }
  platform::SystemClock clock;
  const double seconds = 5.0;

  const double cpu0 = cpuSeconds();
  const long switches0 = contextSwitches();
  const auto t0 = std::chrono::steady_clock::now();
  // Wake-ups seen by the caller: every return from the wait. One is the time-out itself.
  long wakeups = 0;
  double left = seconds;
  while (left > 0) {
    const bool ready = platform::waitForInput({fds[0], -1}, left, clock);
    ++wakeups;
    if (ready) break;
    left = seconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cpu = cpuSeconds() - cpu0;
  const long switches = contextSwitches() - switches0;

  std::printf("waited           %.3f s (wall)\n", wall);
  std::printf("cpu (user+sys)   %.6f s\n", cpu);
  std::printf("cpu share        %.5f %%\n", wall > 0 ? 100.0 * cpu / wall : 0.0);
  std::printf("wake-ups         %ld (returns from the wait)\n", wakeups);
  std::printf("context switches %ld (kernel's count)\n", switches);
  return 0;
}
