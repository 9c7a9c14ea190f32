// Every signal a board may stop the built SKAMP with, on every kind of visit: the caller on
// standard input and output (a pseudo-terminal), a line opened by name with the sysop's console
// painted on a terminal, and a LOCAL test on that console. The door takes the signal as the
// caller going away and leaves through its ordinary end, so it exits normally and every
// terminal it made raw has its settings back; a signal's default action would leave them raw.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/door_config.h"
#include "platform/files.h"
#include "tests/support/child_process.h"
#include "tests/support/door_directory.h"
#include "tests/support/pty.h"
#include "tests/support/received.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test_support::ChildProcess;
using test_support::DoorDirectory;
using test_support::Pty;
using test_support::skampPath;

const int kStopSignals[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};

enum class Visit { Stdio, LineByName, Local };

const struct {
  Visit visit;
  const char* what;
} kVisits[] = {{Visit::Stdio, "--stdio on a pty"},
               {Visit::LineByName, "a line opened by name, the console on a pty"},
               {Visit::Local, "LOCAL on a console on a pty"}};

bool sameSettings(const termios& a, const termios& b) {
  return a.c_lflag == b.c_lflag && a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Makes the terminal standard input, output and error of a new session, whose controlling
// terminal it becomes, as a board's pty is for the door. System calls only.
void onTerminal(const char* path) {
  setsid();
  const int fd = open(path, O_RDWR);
  dup2(fd, 0);
  dup2(fd, 1);
  dup2(fd, 2);
  if (fd > 2) close(fd);
}

// SKAMP run through env, so the console knows its terminal's type whatever the tests run under.
std::unique_ptr<ChildProcess> startDoor(const fs::path& dir, const std::string& terminal,
                                        const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"env", "TERM=xterm", skampPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  const char* path = terminal.c_str();
  return std::make_unique<ChildProcess>(dir.string(), "env", argv, [path] { onTerminal(path); });
}

// Reads what the terminal receives until text has appeared (true) or timeoutMs has passed.
bool receiveUntil(Pty& pty, const std::string& text, int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (pty.received().find(text) == std::string::npos) {
    if (Clock::now() >= end) return false;
    pty.receive(50);
  }
  return true;
}

TEST(StopSignalProgram, EverySignalEndsTheVisitWithTheTerminalsGivenBack) {
  ASSERT_TRUE(fs::exists(skampPath()));
  for (const auto& v : kVisits) {
    for (int sig : kStopSignals) {
      SCOPED_TRACE(std::string(v.what) + ", " + strsignal(sig));
      DoorDirectory dir("skamp-signal-");
      // The terminal the door makes raw: the caller's on --stdio, the console's otherwise.
      Pty terminal;
      Pty caller;
      const termios before = [&] {
        termios t{};
        tcgetattr(terminal.slave(), &t);
        return t;
      }();
      dir.write("SKAMP.CFG", common::doorConfigText(test_support::boardConfig("DOOR.SYS")));
      const std::string line = v.visit == Visit::LineByName ? caller.slavePath() : "COM1:";
      dir.write("DOOR.SYS", platform::crlfLines(test_support::doorSysLines(line, "Ann Caller")));
      std::vector<std::string> args = {"SKAMP.CFG"};
      if (v.visit == Visit::Stdio) args.push_back("--stdio");
      if (v.visit == Visit::Local) args = {"LOCAL"};
      auto door = startDoor(dir.path(), terminal.slavePath(), args);

      // The first pause, waiting for a key.
      Pty& watched = v.visit == Visit::LineByName ? caller : terminal;
      ASSERT_TRUE(receiveUntil(watched, "to continue...", 20000)) << "the door never paused";
      terminal.receive(100);  // the console's last paint
      termios raw{};
      tcgetattr(terminal.slave(), &raw);
      EXPECT_FALSE(sameSettings(raw, before)) << "the door never made the terminal raw";

      ASSERT_EQ(kill(door->pid(), sig), 0);
      bool ended = false;
      for (int i = 0; i < 200 && !(ended = door->waitForExit(0)); ++i) terminal.receive(50);
      ASSERT_TRUE(ended) << "the door did not end";
      EXPECT_TRUE(door->endedNormally()) << "ended by the signal, status " << door->status();
      termios after{};
      tcgetattr(terminal.slave(), &after);
      EXPECT_TRUE(sameSettings(after, before)) << "the terminal was left as the door set it";
      EXPECT_FALSE(dir.has("DPERR.LOG"));
    }
  }
}

// Whether a thread of the process is blocked in the system call.
bool blockedIn(pid_t pid, long call) {
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream in(task.path() / "syscall");
    long number = -1;
    if (in >> number && number == call) return true;
  }
  return false;
}

// A door waiting for the score file's lock, which another node holds: a stop signal ends the
// wait at once, and the finished game's result is kept beside the file for the next save.
TEST(StopSignalProgram, ASignalEndsTheWaitForTheScoreFilesLock) {
  ASSERT_TRUE(fs::exists(skampPath()));
  if (!fs::exists("/proc/self/task/" + std::to_string(gettid()) + "/syscall"))
    GTEST_SKIP() << "no /proc/<pid>/task/<tid>/syscall";
  DoorDirectory dir("skamp-signal-");
  const int held = ::open(dir.file("SKAMP.SCO.LCK").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const std::string before = dir.read("SKAMP.SCO");
  // Past the logo, the title and the new player's notice, a game quit at its first move.
  const int keys = test_support::keysPipe("\r\r\r1\rQ\r");
  test_support::SkampProcess door(dir.path(), {"LOCAL"},
                                  [keys] { test_support::quietStdio(keys); });
  ::close(keys);
  const auto end = Clock::now() + std::chrono::seconds(20);
  while (!blockedIn(door.pid(), SYS_flock) && Clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(blockedIn(door.pid(), SYS_flock)) << "the door never waited for the lock";
  ASSERT_EQ(kill(door.pid(), SIGTERM), 0);
  ASSERT_TRUE(door.waitForExit(10000)) << "the signal did not end the wait";
  EXPECT_TRUE(door.endedNormally()) << "status " << door.status();
  ::close(held);
  EXPECT_EQ(dir.read("SKAMP.SCO"), before);
  std::vector<std::string> pending;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().extension() == ".PND") pending.push_back(dir.read(e.path().filename()));
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_TRUE(pending[0].starts_with("\"SysOp\",0,")) << pending[0];
  EXPECT_FALSE(dir.has("DPERR.LOG"));
}

}  // namespace
