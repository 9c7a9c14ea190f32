// Child processes of the tests and benchmarks, their standard descriptors, and key pipes.
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace test_support {

// Runs in the child between fork and exec: descriptor 0 becomes the keys pipe, or /dev/null when
// keysFd is negative, and descriptors 1 and 2 always become /dev/null.
void quietStdio(int keysFd) {
  const int devNull = open("/dev/null", O_RDWR);
  dup2(keysFd >= 0 ? keysFd : devNull, 0);
  dup2(devNull, 1);
  dup2(devNull, 2);
}

// Every key is written before any reader exists, and the writing end is closed at once, so the
// child reads the keys and then sees end of file.
int keysPipe(const std::string& keys) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const bool filled = write(fds[1], keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
  close(fds[1]);
  if (filled) return fds[0];
  close(fds[0]);
  return -1;
}

ChildProcess::ChildProcess(const std::string& dir, const std::string& program,
                           std::vector<std::string> argv, const std::function<void()>& setUp) {
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  // The argument pointers are built before the fork and point into argv, which lives until the
  // constructor returns; the child only needs them until exec.
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("cannot fork");
  if (pid_ == 0) {
    // Status 127 marks a failed change of directory or exec; _exit skips the atexit handlers and
    // stream buffers the child copied from the test.
    if (chdir(dir.c_str()) != 0) _exit(127);
    setUp();
    execvp(program.c_str(), args.data());
    _exit(127);
  }
}

ChildProcess::~ChildProcess() {
  kill();
}

bool ChildProcess::reap(int options) {
  rusage usage{};
  // wait4 also reports resource usage, the source of the peak resident size; ECHILD means the pid
  // is no longer this process's child, so it counts as exited with status -1.
  const pid_t r = wait4(pid_, &status_, options, &usage);
  if (r == pid_) {
    exited_ = true;
    maxRssKiB_ = usage.ru_maxrss;
  } else if (r < 0 && errno == ECHILD) {
    exited_ = true;
    status_ = -1;
  }
  return exited_;
}

bool ChildProcess::waitForExit(int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!exited_ && !reap(WNOHANG) && std::chrono::steady_clock::now() < end) poll(nullptr, 0, 5);
  return exited_;
}

void ChildProcess::kill() {
  // A child that was never started or is already reaped gets no signal.
  if (pid_ <= 0 || exited_) return;
  ::kill(pid_, SIGKILL);
  // A blocking reap after SIGKILL, so no zombie is left and exited_ becomes true.
  reap(0);
}

bool ChildProcess::endedNormally() const {
  return exited_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
}

}  // namespace test_support
