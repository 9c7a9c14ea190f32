// How long a save holds the score file's lock, against how long the whole save takes, on a disk
// whose fsync() takes 0, 20 or 100 ms. The save writes and syncs the new table before it takes
// the lock, so only the check and the rename should be inside; a lock taken for the whole save
// would be held about as long as the save takes. Each save is of a full table (150 players) in
// a local session through the test harness.
//
// This program's own flock(), close() and fsync() stand in front of the system's: the lock is
// timed from the exclusive flock() on SKAMP.SCO.LCK that succeeds to the close() that lets it
// go, and fsync() waits the disk's time first.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "door/scores/score_file.h"
#include "tests/door/door_harness.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<long> fsyncDelayMs{0};
std::mutex mutex;
int lockFd = -1;
Clock::time_point lockedAt;
std::vector<double> heldMs;

template <class F>
F systemCall(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool isLockFile(int fd) {
  char path[4096];
  const ssize_t n =
      readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
  return n > 4 && std::string(path, static_cast<std::size_t>(n)).ends_with(".LCK");
}

std::string rankedTable() {
  std::string text = "\"Leader\",99\r\n";
  for (int i = 1; i <= 150; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "\"Player %03d\",%d,\"03-01-1991\"\r\n", i, (151 - i) * 1000);
    text += line;
  }
  return text;
}

// "| figure | median | min–max | basis |", as the other benchmarks print their rows.
void printRow(const std::string& figure, std::vector<double> values, int decimals) {
  if (values.empty()) return;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  std::printf("| %s | %.*f ms | %.*f–%.*f ms | %zu saves |\n", figure.c_str(), decimals, median,
              decimals, values.front(), decimals, values.back(), n);
}

}  // namespace

extern "C" {

int flock(int fd, int operation) {
  static const auto real = systemCall<int (*)(int, int)>("flock");
  const int result = real(fd, operation);
  if (result == 0 && (operation & LOCK_EX) && isLockFile(fd)) {
    std::lock_guard<std::mutex> guard(mutex);
    lockFd = fd;
    lockedAt = Clock::now();
  }
  return result;
}

int close(int fd) {
  static const auto real = systemCall<int (*)(int)>("close");
  {
    std::lock_guard<std::mutex> guard(mutex);
    if (fd == lockFd) {
      heldMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - lockedAt).count());
      lockFd = -1;
    }
  }
  return real(fd);
}

int fsync(int fd) {
  static const auto real = systemCall<int (*)(int)>("fsync");
  const long ms = fsyncDelayMs;
  timespec wait{ms / 1000, (ms % 1000) * 1000000L};
  while (ms > 0 && nanosleep(&wait, &wait) != 0) {
  }
  return real(fd);
}

}  // extern "C"

int main(int argc, char** argv) {
  const int runs = argc == 3 && std::string(argv[1]) == "--runs" ? std::atoi(argv[2]) : 20;
  const std::string table = rankedTable();
  std::printf("| Figure | Median | Spread (min–max) | Basis |\n|---|---|---|---|\n");
  for (const long delay : {0L, 20L, 100L}) {
    fsyncDelayMs = delay;
    {
      std::lock_guard<std::mutex> guard(mutex);
      heldMs.clear();
    }
    std::vector<double> saveMs;
    for (int run = 0; run < runs; ++run) {
      door::testing::DoorHarness h;
      h.startLocal();
      h.writeFile("SKAMP.SCO", table);
      h.s.callerName = "Player 150";
      h.loadScores();
      h.s.accountBalance = 200000;
      h.pressKeys("N\r\r");
      const auto start = Clock::now();
      h.endsProgram([&] { door::finishGame(h.s); });
      saveMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    const std::string disk = "fsync " + std::to_string(delay) + " ms";
    std::vector<double> held;
    {
      std::lock_guard<std::mutex> guard(mutex);
      held = heldMs;
    }
    printRow("Score file lock held by a save, " + disk, held, 3);
    printRow("Whole save (and the visit's end), " + disk, saveMs, 1);
  }
  return 0;
}
