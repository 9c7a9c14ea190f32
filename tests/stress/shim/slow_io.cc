// Preloaded (LD_PRELOAD) into the doors of the fault stress test: a slow disk. fsync() and
// fdatasync() wait SKAMP_SLOW_FSYNC_MS first, rename() waits SKAMP_SLOW_RENAME_MS, so a save
// is wide enough for a kill to land inside it and a node holds the lock long enough to be
// stopped there. Unset or 0: no wait. A failing disk too: with SKAMP_FAIL_DIRECTORY_FSYNC set
// to an error number, fsync() of a directory fails with it.
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>

namespace {

long millisecondsFrom(const char* name) {
  const char* text = getenv(name);
  return text ? strtol(text, nullptr, 10) : 0;
}

void wait(long ms) {
  if (ms <= 0) return;
  const int savedErrno = errno;
  timespec left{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
  errno = savedErrno;
}

template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int fsync(int fd) {
  static const auto real = next<int (*)(int)>("fsync");
  wait(millisecondsFrom("SKAMP_SLOW_FSYNC_MS"));
  struct stat st {};
  if (const long err = millisecondsFrom("SKAMP_FAIL_DIRECTORY_FSYNC");
      err > 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = static_cast<int>(err);
    return -1;
  }
  return real(fd);
}

int fdatasync(int fd) {
  static const auto real = next<int (*)(int)>("fdatasync");
  wait(millisecondsFrom("SKAMP_SLOW_FSYNC_MS"));
  return real(fd);
}

int rename(const char* from, const char* to) {
  static const auto real = next<int (*)(const char*, const char*)>("rename");
  wait(millisecondsFrom("SKAMP_SLOW_RENAME_MS"));
  return real(from, to);
}

}  // extern "C"
