// The built SKAMP run as a board runs it, for the benchmarks: a door directory of its own, a
// caller on the master side of a pseudo-terminal that DOOR.SYS names, the process with what
// /proc tells about it, and a scripted caller that answers the door's prompts.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/door_directory.h"
#include "tests/support/pty.h"

namespace bench {

// The door's prompts as a colour caller receives them, up to the last byte before the door
// waits for the answer.
inline const std::string kMenuPrompt = "Enter your selection ==> \x1b[1;32;40m";
inline const std::string kMovePrompt = "]uit). \x1b[1;33;40m";
inline const std::string kAnotherRoundPrompt = ")? \x1b[1;34;40m";
inline const std::string kSeeScoresPrompt = ")? \x1b[1;31;40m";
inline const std::string kEnterPrompt = "] to continue...";

double monotonicSeconds();

// Lifts the soft limit on open descriptors to the hard one (a crowd of doors needs hundreds).
void raiseDescriptorLimit();

// The caller's modem; the slave stays open on this side too.
using CallerLine = test_support::Pty;

// A temporary door directory: SKAMP.CFG, DOOR.SYS for a colour caller on the device, and the
// SKAMP.SCO and SKAMP.TXT that dist/ ships.
class DoorDirectory : public test_support::DoorDirectory {
 public:
  explicit DoorDirectory(const std::string& device);
};

// `prefix... SKAMP SKAMP.CFG arguments...` started in a directory, with standard input, output and
// error on /dev/null (a board's door with no sysop terminal). Killed if still running when
// destroyed.
class DoorProcess {
 public:
  DoorProcess(const std::string& dir, const std::vector<std::string>& prefix = {},
              const std::vector<std::string>& arguments = {});
  pid_t pid() const { return process_->pid(); }
  // CLOCK_MONOTONIC seconds taken in the child just before exec.
  double execTime() const { return execTime_; }
  // Reaps the process if it has ended (waiting up to timeoutMs); true once it has.
  bool waitExit(int timeoutMs) { return process_->waitForExit(timeoutMs); }
  void kill() { process_->kill(); }
  // Peak resident set of the ended process (getrusage of wait4), KiB.
  long maxRssKiB() const { return process_->maxRssKiB(); }

 private:
  std::unique_ptr<test_support::ChildProcess> process_;
  double execTime_ = 0;
};

// Processor time of a process so far, seconds (nanosecond resolution from schedstat).
double cpuSeconds(pid_t pid);
// Times the process has given up the processor to wait: each wake-up from a wait ends in one.
long voluntarySwitches(pid_t pid);
// Waits (up to timeoutMs) until the process is asleep, i.e. blocked in a wait.
bool waitUntilAsleep(pid_t pid, int timeoutMs);

// A caller who reads the door's output, answers every Enter prompt on the way and reports
// the prompts the script waits for.
class ScriptedCaller {
 public:
  explicit ScriptedCaller(CallerLine& line) : line_(line) {}
  // Looks at what has arrived since the last prompt: the index of the first of the prompts to
  // arrive, or -1 when none has yet. Enter prompts before it are answered.
  int scan(const std::vector<std::string>& prompts);
  // scan() while receiving, for up to timeoutSeconds; -1 when nothing came.
  int waitFor(const std::vector<std::string>& prompts, double timeoutSeconds);
  CallerLine& line() { return line_; }

 private:
  CallerLine& line_;
  std::size_t scanned_ = 0;
};

// How long each round screen took: from the answer that asks for the round to its first move
// prompt, on the wall clock and on the door's processor.
struct RoundScreenTimes {
  std::vector<double> wallSeconds;
  std::vector<double> cpuSeconds;
};

// A whole visit from the first screen: the main menu, the score list and back, a game of
// `rounds` rounds (moves 8 and 2 in turn, so none is ever refused), the score list at its end
// and the goodbye; each round screen timed into `times` when given. False if the door stopped
// answering or did not end.
bool playVisit(ScriptedCaller& caller, DoorProcess& door, int rounds,
               RoundScreenTimes* times = nullptr);

}  // namespace bench
