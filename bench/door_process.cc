// Door directories, pseudo-terminal callers, SKAMP processes and their /proc figures, and the
// scripted visit the benchmarks share.
#include "bench/door_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/door_config.h"
#include "platform/files.h"

namespace bench {

namespace fs = std::filesystem;

namespace {

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeWhole(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The fields of /proc/<pid>/stat after the command name (which may hold blanks): state first.
std::vector<std::string> statFields(pid_t pid) {
  const std::string stat = readWhole("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  std::vector<std::string> fields;
  if (close == std::string::npos) return fields;
  std::istringstream in(stat.substr(close + 2));
  for (std::string field; in >> field;) fields.push_back(field);
  return fields;
}

}  // namespace

const std::string& skampPath() {
  static const std::string path = SKAMP_BINARY_DIR "/door/SKAMP";
  return path;
}

double monotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void raiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

CallerLine::CallerLine() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
    throw std::runtime_error("no pseudo-terminal");
  device_ = ptsname(master_);
  holdSlave_ = open(device_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

CallerLine::~CallerLine() {
  hangUp();
}

void CallerLine::type(const std::string& bytes) {
  if (master_ < 0) return;
  if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("the caller cannot type");
}

bool CallerLine::receive(int timeoutMs) {
  if (master_ < 0) return false;
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0 || !(p.revents & POLLIN)) return false;
  char buffer[16384];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n <= 0) return false;
  received_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

void CallerLine::hangUp() {
  if (master_ >= 0) close(master_);
  if (holdSlave_ >= 0) close(holdSlave_);
  master_ = holdSlave_ = -1;
}

DoorDirectory::DoorDirectory(const std::string& device) {
  char pattern[] = "/tmp/skamp-bench-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("no temporary directory");
  path_ = pattern;
  const fs::path dir = path_;
  common::DoorConfig config;
  config.bbsType = "2";
  config.bbsName = "The Quarry";
  config.sysopFirstName = "Ann";
  config.sysopLastName = "Lee";
  config.dropFilePath = "DOOR.SYS";
  config.lockedSpeed = "NO";
  writeWhole(dir / "SKAMP.CFG", common::doorConfigText(config));
  std::vector<std::string> door(21);
  door[0] = device + ":";
  door[1] = "2400";
  door[2] = "8";
  door[9] = "Bench Caller";
  door[18] = "60";
  door[19] = "GR";
  writeWhole(dir / "DOOR.SYS", platform::crlfLines(door));
  for (const char* name : {"SKAMP.SCO", "SKAMP.TXT"})
    fs::copy_file(fs::path(SKAMP_SOURCE_DIR) / "dist" / name, dir / name);
}

DoorDirectory::~DoorDirectory() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

DoorProcess::DoorProcess(const std::string& dir, const std::vector<std::string>& prefix) {
  std::vector<std::string> args = prefix;
  args.push_back(skampPath());
  args.push_back("SKAMP.CFG");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The child tells the moment it execs through a pipe that the exec closes.
  int clockPipe[2];
  if (pipe2(clockPipe, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("cannot fork");
  if (pid_ == 0) {
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, 0);
    dup2(devNull, 1);
    dup2(devNull, 2);
    if (chdir(dir.c_str()) != 0) _exit(127);
    const double now = monotonicSeconds();
    if (write(clockPipe[1], &now, sizeof now) != sizeof now) _exit(127);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(clockPipe[1]);
  if (read(clockPipe[0], &execTime_, sizeof execTime_) != sizeof execTime_)
    execTime_ = monotonicSeconds();
  close(clockPipe[0]);
}

DoorProcess::~DoorProcess() {
  kill();
}

bool DoorProcess::waitExit(int timeoutMs) {
  const double end = monotonicSeconds() + timeoutMs / 1000.0;
  while (!exited_) {
    int status = 0;
    rusage usage{};
    const pid_t r = wait4(pid_, &status, WNOHANG, &usage);
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
      exited_ = true;
      maxRssKiB_ = usage.ru_maxrss;
      break;
    }
    if (monotonicSeconds() >= end) break;
    poll(nullptr, 0, 5);
  }
  return exited_;
}

void DoorProcess::kill() {
  if (pid_ <= 0 || exited_) return;
  ::kill(pid_, SIGKILL);
  waitExit(5000);
}

double cpuSeconds(pid_t pid) {
  // The first field of schedstat is the time on the processor in nanoseconds; the door has a
  // single thread, so its leader's figure is the whole process's.
  std::istringstream schedstat(readWhole("/proc/" + std::to_string(pid) + "/schedstat"));
  double ns = -1;
  if (schedstat >> ns) return ns / 1e9;
  const std::vector<std::string> f = statFields(pid);
  if (f.size() < 13) return 0;
  return (std::stod(f[11]) + std::stod(f[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long voluntarySwitches(pid_t pid) {
  std::istringstream status(readWhole("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return 0;
}

bool waitUntilAsleep(pid_t pid, int timeoutMs) {
  const double end = monotonicSeconds() + timeoutMs / 1000.0;
  for (;;) {
    const std::vector<std::string> f = statFields(pid);
    if (!f.empty() && f[0] == "S") return true;
    if (monotonicSeconds() >= end) return false;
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
      if (at < first) first = at, length = prompts[i].size(), which = static_cast<int>(i);
    }
    const auto enter = got.find(kEnterPrompt, scanned_);
    if (enter < first) {
      scanned_ = enter + kEnterPrompt.size();
      line_.type("\r");
      continue;
    }
    if (which >= 0) scanned_ = first + length;
    return which;
  }
}

int ScriptedCaller::waitFor(const std::vector<std::string>& prompts, double timeoutSeconds) {
  const double end = monotonicSeconds() + timeoutSeconds;
  for (;;) {
    const int which = scan(prompts);
    if (which >= 0) return which;
    const double left = end - monotonicSeconds();
    if (left <= 0) return -1;
    line_.receive(static_cast<int>(left * 1000) + 1);
  }
}

bool playVisit(ScriptedCaller& caller, DoorProcess& door, int rounds) {
  constexpr double kPatience = 30;
  if (caller.waitFor({kMenuPrompt}, kPatience) < 0) return false;
  caller.line().type("2\r");
  if (caller.waitFor({kMenuPrompt}, kPatience) < 0) return false;
  caller.line().type("1\r");
  int played = 1;
  bool up = true;
  for (;;) {
    const int which =
        caller.waitFor({kMovePrompt, kAnotherRoundPrompt, kSeeScoresPrompt}, kPatience);
    if (which < 0) return false;
    if (which == 0) {
      caller.line().type(up ? "8\r" : "2\r");
      up = !up;
    } else if (which == 1) {
      caller.line().type(played < rounds ? "Y\r" : "N\r");
      ++played;
      up = true;
    } else {
      caller.line().type("Y\r");
      break;
    }
  }
  // The score list's Enter prompt, the goodbye and the end of the program.
  const double end = monotonicSeconds() + kPatience;
  while (!door.waitExit(0)) {
    if (monotonicSeconds() > end) return false;
    caller.line().receive(20);
    caller.scan({});
  }
  while (caller.line().receive(0)) {
  }
  return true;
}

}  // namespace bench
