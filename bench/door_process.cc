// Door directories, pseudo-terminal callers, SKAMP processes and their /proc figures, and the
// scripted visit the benchmarks share.
#include "bench/door_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>

#include "common/door_config.h"
#include "platform/files.h"

namespace bench {

namespace {

// The fields of /proc/<pid>/stat after the command name (which may hold blanks): state first.
std::vector<std::string> statFields(pid_t pid) {
  const std::string stat = test_support::readFile("/proc/" + std::to_string(pid) + "/stat");
  // The last ')' ends the command name even when the name itself holds ')' or blanks, and close +
  // 2 skips that parenthesis and the blank after it. So f[0] is the state and f[11], f[12] are
  // utime and stime. With no ')' the list is empty.
  const auto close = stat.rfind(')');
  std::vector<std::string> fields;
  if (close == std::string::npos) return fields;
  std::istringstream in(stat.substr(close + 2));
  for (std::string field; in >> field;) fields.push_back(field);
  return fields;
}

}  // namespace

double monotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void raiseDescriptorLimit() {
  rlimit limit{};
  // If the limits cannot be read nothing changes. The result of setrlimit is not checked, so the
  // soft limit may stay where it was.
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

DoorDirectory::DoorDirectory(const std::string& device)
    : test_support::DoorDirectory("skamp-bench-") {
  write("SKAMP.CFG", common::doorConfigText(test_support::boardConfig("DOOR.SYS")));
  write("DOOR.SYS", platform::crlfLines(test_support::doorSysLines(device + ":", "Bench Caller")));
}

DoorProcess::DoorProcess(const std::string& dir, const std::vector<std::string>& prefix,
                         const std::vector<std::string>& arguments) {
  // The order is prefix words, the door, SKAMP.CFG, then arguments. So argv[0], the program
  // started, is the first prefix word when there is one, else the door.
  std::vector<std::string> argv = prefix;
  argv.push_back(test_support::skampPath());
  argv.push_back("SKAMP.CFG");
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // The child tells the moment it execs through a pipe that the exec closes.
  int clockPipe[2];
  // O_CLOEXEC makes the exec close the child's write end. A child that never writes leaves the
  // read below with end of file instead of a hang.
  if (pipe2(clockPipe, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  const int clockEnd = clockPipe[1];
  process_ = std::make_unique<test_support::ChildProcess>(dir, argv[0], argv, [clockEnd] {
    test_support::quietStdio();
    const double now = monotonicSeconds();
    if (write(clockEnd, &now, sizeof now) != sizeof now) _exit(127);
  });
  // The parent must drop its own write end too, or the read would wait forever when the child
  // writes nothing.
  close(clockPipe[1]);
  // When no whole double arrives, the parent's clock now stands in for the exec time.
  if (read(clockPipe[0], &execTime_, sizeof execTime_) != sizeof execTime_)
    execTime_ = monotonicSeconds();
  close(clockPipe[0]);
}

double cpuSeconds(pid_t pid) {
  // The first field of schedstat is the time on the processor in nanoseconds; the door has a
  // single thread, so its leader's figure is the whole process's.
  std::istringstream schedstat(
      test_support::readFile("/proc/" + std::to_string(pid) + "/schedstat"));
  double ns = -1;
  if (schedstat >> ns) return ns / 1e9;
  // Without schedstat, fields 14 and 15 of stat (utime and stime) are used, in clock ticks. For
  // example, 250 + 50 ticks at 100 ticks per second give 3.0 s. Fewer than 13 fields give 0.
  const std::vector<std::string> f = statFields(pid);
  if (f.size() < 13) return 0;
  return (std::stod(f[11]) + std::stod(f[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long voluntarySwitches(pid_t pid) {
  std::istringstream status(test_support::readFile("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return 0;
}

bool waitUntilAsleep(pid_t pid, int timeoutMs) {
  const double end = monotonicSeconds() + timeoutMs / 1000.0;
  for (;;) {
    const std::vector<std::string> f = statFields(pid);
    // Only "S", interruptible sleep, counts; a process that is running, in uninterruptible wait or
    // ended keeps the loop going. The state is read once even with a zero timeout.
    if (!f.empty() && f[0] == "S") return true;
    if (monotonicSeconds() >= end) return false;
    // Sleeps about 1 ms between reads of stat.
    poll(nullptr, 0, 1);
  }
}

int ScriptedCaller::scan(const std::vector<std::string>& prompts) {
  const std::string& got = line_.received();
  for (;;) {
    std::size_t first = std::string::npos, length = 0;
    int which = -1;
    for (std::size_t i = 0; i < prompts.size(); ++i) {
      const auto at = got.find(prompts[i], scanned_);
      // The strict < makes the earliest match win, and on a tie the prompt listed first. The two
      // round-end prompts share ")? " and differ only in their colour code.
      if (at < first) first = at, length = prompts[i].size(), which = static_cast<int>(i);
    }
    const auto enter = got.find(kEnterPrompt, scanned_);
    // An Enter prompt strictly before every listed prompt is answered and passed, then the search
    // starts again. With no listed prompt found, any Enter prompt is answered.
    if (enter < first) {
      scanned_ = enter + kEnterPrompt.size();
      line_.type("\r");
      continue;
    }
    // Moving scanned_ past the match keeps a prompt from being reported twice. When nothing
    // matched, scanned_ stays put, so a prompt only partly received is found once the rest
    // arrives.
    if (which >= 0) scanned_ = first + length;
    return which;
  }
}

int ScriptedCaller::waitFor(const std::vector<std::string>& prompts, double timeoutSeconds) {
  const double end = monotonicSeconds() + timeoutSeconds;
  for (;;) {
    // Scanning before receiving returns at once for a prompt that has already arrived.
    const int which = scan(prompts);
    if (which >= 0) return which;
    const double left = end - monotonicSeconds();
    if (left <= 0) return -1;
    // The +1 keeps a remaining 0.4 ms from becoming a zero-millisecond receive.
    line_.receive(static_cast<int>(left * 1000) + 1);
  }
}

bool playVisit(ScriptedCaller& caller, DoorProcess& door, int rounds, RoundScreenTimes* times) {
  constexpr double kPatience = 30;
  // The menu's 2 shows the score list. Its Enter prompt is answered inside waitFor, which brings
  // the menu back.
  if (caller.waitFor({kMenuPrompt}, kPatience) < 0) return false;
  caller.line().type("2\r");
  if (caller.waitFor({kMenuPrompt}, kPatience) < 0) return false;
  // A round screen is asked for by the menu's 1 and by each Y to another round.
  double askedAt = 0, cpuAtAsk = 0;
  auto askForRound = [&](const char* answer) {
    // Both clocks are read before the answer is typed, so the door's whole handling of it is
    // timed.
    askedAt = monotonicSeconds();
    cpuAtAsk = cpuSeconds(door.pid());
    caller.line().type(answer);
  };
  askForRound("1\r");
  // played starts at 1 because the menu's 1 asked for the first round. roundAsked limits timing to
  // the first move prompt after each ask.
  bool roundAsked = true;
  int played = 1;
  bool up = true;
  for (;;) {
    const int which =
        caller.waitFor({kMovePrompt, kAnotherRoundPrompt, kSeeScoresPrompt}, kPatience);
    if (which < 0) return false;
    if (which == 0 && roundAsked && times) {
      times->wallSeconds.push_back(monotonicSeconds() - askedAt);
      times->cpuSeconds.push_back(cpuSeconds(door.pid()) - cpuAtAsk);
    }
    roundAsked = false;
    if (which == 0) {
      caller.line().type(up ? "8\r" : "2\r");
      up = !up;
    } else if (which == 1 && played < rounds) {
      askForRound("Y\r");
      roundAsked = true;
      ++played;
      // Each round starts with 8 again.
      up = true;
    } else if (which == 1) {
      caller.line().type("N\r");
    } else {
      // Index 2 is the prompt to see the scores.
      caller.line().type("Y\r");
      break;
    }
  }
  // The score list's Enter prompt, the goodbye and the end of the program.
  const double end = monotonicSeconds() + kPatience;
  while (!door.waitExit(0)) {
    if (monotonicSeconds() > end) return false;
    caller.line().receive(20);
    // An empty prompt list only answers Enter prompts; it always returns -1.
    caller.scan({});
  }
  // Reads until a receive brings nothing, so output left after the exit is drained.
  while (caller.line().receive(0)) {
  }
  return true;
}

}  // namespace bench
