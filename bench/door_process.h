// The built SKAMP run as a board runs it, for the benchmarks: a door directory of its own, a
// caller on the master side of a pseudo-terminal that DOOR.SYS names, the process with what
// /proc tells about it, and a scripted caller that answers the door's prompts.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

// The door's prompts as a colour caller receives them, up to the last byte before the door
// waits for the answer.
inline const std::string kMenuPrompt = "Enter your selection ==> \x1b[1;32;40m";
inline const std::string kMovePrompt = "]uit). \x1b[1;33;40m";
inline const std::string kAnotherRoundPrompt = ")? \x1b[1;34;40m";
inline const std::string kSeeScoresPrompt = ")? \x1b[1;31;40m";
inline const std::string kEnterPrompt = "] to continue...";

const std::string& skampPath();
double monotonicSeconds();

// Lifts the soft limit on open descriptors to the hard one (a crowd of doors needs hundreds).
void raiseDescriptorLimit();

// The caller's modem. The slave stays open here as well, so the master never reads a hang-up
// before the door has opened its end.
class CallerLine {
 public:
  CallerLine();
  ~CallerLine();
  CallerLine(const CallerLine&) = delete;
  CallerLine& operator=(const CallerLine&) = delete;
  int fd() const { return master_; }
  const std::string& device() const { return device_; }
  void type(const std::string& bytes);
  // Appends what arrives within timeoutMs (0: only what is there already); false when nothing.
  bool receive(int timeoutMs);
  const std::string& received() const { return received_; }
  // Closes both ends: the door sees carrier drop.
  void hangUp();

 private:
  int master_ = -1;
  int holdSlave_ = -1;
  std::string device_;
  std::string received_;
};

// A temporary door directory: SKAMP.CFG, DOOR.SYS for a colour caller on the device, and the
// SKAMP.SCO and SKAMP.TXT that dist/ ships.
class DoorDirectory {
 public:
  explicit DoorDirectory(const std::string& device);
  ~DoorDirectory();
  DoorDirectory(const DoorDirectory&) = delete;
  DoorDirectory& operator=(const DoorDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// `prefix... SKAMP SKAMP.CFG` started in a directory, with standard input, output and error on
// /dev/null (a board's door with no sysop terminal). Killed if still running when destroyed.
class DoorProcess {
 public:
  DoorProcess(const std::string& dir, const std::vector<std::string>& prefix = {});
  ~DoorProcess();
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;
  pid_t pid() const { return pid_; }
  // CLOCK_MONOTONIC seconds taken in the child just before exec.
  double execTime() const { return execTime_; }
  // Reaps the process if it has ended (waiting up to timeoutMs); true once it has.
  bool waitExit(int timeoutMs);
  void kill();
  // Peak resident set of the ended process (getrusage of wait4), KiB.
  long maxRssKiB() const { return maxRssKiB_; }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  double execTime_ = 0;
  long maxRssKiB_ = 0;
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

// A whole visit from the first screen: the main menu, the score list and back, a game of
// `rounds` rounds (moves 8 and 2 in turn, so none is ever refused), the score list at its end
// and the goodbye. False if the door stopped answering or did not end.
bool playVisit(ScriptedCaller& caller, DoorProcess& door, int rounds);

}  // namespace bench
