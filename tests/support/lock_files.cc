// The wait for a directory's lock files: descriptors read from /proc/self/fd, closes seen
// through inotify.
#include "tests/support/lock_files.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <system_error>

namespace test_support {

namespace fs = std::filesystem;

namespace {

bool lockFileOpenIn(const fs::path& dir) {
  std::error_code unreadable;
  for (fs::directory_iterator fd("/proc/self/fd", unreadable), end; !unreadable && fd != end;
       fd.increment(unreadable)) {
    std::error_code gone;
    const fs::path target = fs::read_symlink(fd->path(), gone);
    if (!gone && target.parent_path() == dir && target.extension() == ".LCK") return true;
  }
  return false;
}

}  // namespace

bool awaitLockFilesClosed(const fs::path& where, std::chrono::milliseconds limit) {
  std::error_code error;
  const fs::path dir = fs::canonical(where, error);
  if (error) return true;  // no directory, nothing open in it
  // The watch comes before the first look, so no close between them is missed.
  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch >= 0) inotify_add_watch(watch, dir.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE);
  const auto end = std::chrono::steady_clock::now() + limit;
  bool open = lockFileOpenIn(dir);
  while (open && std::chrono::steady_clock::now() < end) {
    // Without a watch, a look every 10 ms.
    pollfd p{watch, POLLIN, 0};
    if (poll(&p, watch >= 0 ? 1 : 0, watch >= 0 ? 100 : 10) > 0) {
      std::array<char, 4096> events;
      while (read(watch, events.data(), events.size()) > 0) {
      }
    }
    open = lockFileOpenIn(dir);
  }
  if (watch >= 0) close(watch);
  return !open;
}

}  // namespace test_support
