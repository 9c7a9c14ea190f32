// A program run as a child of a test or a benchmark: started in a directory with its
// descriptors arranged, waited for with a limit, and killed should it still run when dropped.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace test_support {

// For a child's set-up: standard input from keysFd (/dev/null when -1), standard output and
// error to /dev/null, as a board's door without a sysop terminal has them.
void quietStdio(int keysFd = -1);

// A pipe that already holds the keys, its writing end closed: the reading end, for a child's
// standard input; -1 when the pipe could not be made or filled.
int keysPipe(const std::string& keys);

class ChildProcess {
 public:
  // Runs program (looked up on PATH when it has no slash) with argv, argv[0] included, in dir.
  // setUp runs in the child after the change of directory and before the exec, so it may only
  // make system calls. Throws when there is no child.
  ChildProcess(const std::string& dir, const std::string& program, std::vector<std::string> argv,
               const std::function<void()>& setUp);
  // Kills and reaps the child if it has not been reaped yet.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Reaps the child if it ends within timeoutMs (0: only looks); true once it has been reaped.
  bool waitForExit(int timeoutMs);
  void kill();
  bool exited() const { return exited_; }
  // As wait gives it; -1 when the child was gone without a status.
  int status() const { return status_; }
  // Reaped after returning 0 from the program, not ended by a signal.
  bool endedNormally() const;
  // Peak resident set of the reaped child, KiB.
  long maxRssKiB() const { return maxRssKiB_; }

 private:
  bool reap(int options);

  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
  long maxRssKiB_ = 0;
};

}  // namespace test_support
