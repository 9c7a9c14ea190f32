// What the sysop is left with when the built SKAMP ends: the last screen kept on the terminal,
// an exit status that tells a failure from a visit, each failure reported on standard error
// with the system's reason (never on the caller's line), and a door directory the door's user
// may read but not write.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/door_config.h"
#include "platform/files.h"
#include "tests/support/door_directory.h"
#include "tests/support/pty.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test_support::DoorDirectory;
using test_support::Pty;
using test_support::shell;
using test_support::shellQuoted;
using test_support::skampPath;
using test_support::SkampProcess;
using test_support::TempDir;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// Keys for a LOCAL visit that plays: Enter for the logo, the title and the new player's
// notice, a game (1), quit it at the first move (Q) and do not look at the scores (N).
const std::string kLocalGameKeys = "\r\r\r1\rQ\rN\r";

struct Outcome {
  int status = -1;  // exit status; -1 when the door did not exit by itself
  std::string out;  // standard output
  std::string err;  // standard error
};

// SKAMP with the arguments in dir: keys on standard input, standard output and error caught
// in files outside dir, optionally as the unprivileged user nobody.
Outcome runDoor(const fs::path& dir, const std::vector<std::string>& args,
                const std::string& keys = "", bool asNobody = false) {
  TempDir outputs("skamp-outputs-");
  const std::string outPath = outputs.file("out"), errPath = outputs.file("err");
  chmod(outputs.path().c_str(), 0777);
  // Played as nobody, the door runs from a copy nobody can reach: the build tree may sit in a
  // directory only root may enter.
  const std::string program = asNobody ? outputs.file("SKAMP") : skampPath();
  if (asNobody) {
    fs::copy_file(skampPath(), program);
    chmod(program.c_str(), 0755);
  }
  std::vector<std::string> argv = {"SKAMP"};
  argv.insert(argv.end(), args.begin(), args.end());
  const int keysFd = test_support::keysPipe(keys);
  test_support::ChildProcess door(dir.string(), program, argv, [&] {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(keysFd, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (asNobody && (setgroups(0, nullptr) != 0 || setgid(kNoGroup) != 0 || setuid(kNobody) != 0))
      _exit(126);
  });
  close(keysFd);
  Outcome outcome;
  if (door.waitForExit(20000) && WIFEXITED(door.status()))
    outcome.status = WEXITSTATUS(door.status());
  outcome.out = test_support::readFile(outPath);
  outcome.err = test_support::readFile(errPath);
  return outcome;
}

// The warning a door gives once as it starts in a directory anyone may write.
const char kSharedDirectoryWarning[] =
    "SKAMP: warning: other users may write in the door directory {dir} (group or others, "
    "without the sticky bit): any of them can change the scores; make it the board's user's "
    "alone (chmod go-w)";

// Who owns what in the door directory, all of it root's.
enum class Layout {
  Ours,        // the test's own
  ReadOnly,    // a directory and files nobody may only read (a package install without chown)
  ScoresKept,  // a directory anyone may write, holding a score file only root may write
};

void arrange(const DoorDirectory& dir, Layout layout) {
  if (layout == Layout::Ours) return;
  chmod(dir.path().c_str(), layout == Layout::ReadOnly ? 0755 : 0777);
  for (const auto& entry : fs::directory_iterator(dir.path())) chmod(entry.path().c_str(), 0644);
}

TEST(OperatorProgram, HelpPrintsTheUsageAndTouchesNothing) {
  TempDir dir("skamp-help-");
  const Outcome o = runDoor(dir.path(), {"--help"});
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(
      o.out.starts_with("Usage: SKAMP CONFIG-FILE [--stdio | --socket FD] [--charset SET]\n"))
      << o.out;
  EXPECT_NE(o.out.find("man SKAMP"), std::string::npos);
  EXPECT_EQ(o.err, "");
  EXPECT_TRUE(dir.names().empty());
}

// Each way the door can end, with the status it gives and what reaches standard error.
TEST(OperatorProgram, ExitStatusAndStandardError) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string keys;
    Layout layout;  // played as nobody unless it is the test's own
    int status;
    std::vector<std::string> errLines;  // the lines standard error must start with, in order;
                                        // "{dir}" stands for the door directory
    bool logged;                        // DPERR.LOG gained a record
  };
  const Case cases[] = {
      {"no arguments",
       {},
       "",
       Layout::Ours,
       2,
       {"SKAMP: error 64 (Bad file name specified) opening a file without a name at location 100",
        "Usage: SKAMP CONFIG-FILE [--stdio | --socket FD] [--charset SET]"},
       true},
      {"an unknown option",
       {"SKAMP.CFG", "--stdoi"},
       "",
       Layout::Ours,
       2,
       {"SKAMP: error 64 (Bad file name specified) opening a file without a name at location 100",
        "Usage: SKAMP CONFIG-FILE [--stdio | --socket FD] [--charset SET]"},
       true},
      {"a character set the door does not know",
       {"SKAMP.CFG", "--charset", "latin1"},
       "",
       Layout::Ours,
       2,
       {"SKAMP: error 64 (Bad file name specified) opening a file without a name at location 100",
        "Usage: SKAMP CONFIG-FILE [--stdio | --socket FD] [--charset SET]"},
       true},
      {"a missing configuration",
       {"NOCFG.CFG"},
       "",
       Layout::Ours,
       1,
       {"SKAMP: error 53 (No such file or directory) opening NOCFG.CFG at location 100"},
       true},
      {"a normal quit", {"LOCAL"}, test_support::kLocalVisitKeys, Layout::Ours, 0, {}, false},
      {"a quit where the door may only read",
       {"LOCAL"},
       test_support::kLocalVisitKeys,
       Layout::ReadOnly,
       0,
       {},
       false},
      {"a save where the door may only read",
       {"LOCAL"},
       kLocalGameKeys,
       Layout::ReadOnly,
       1,
       {"SKAMP: error 70 (Permission denied) opening SKAMP.SCO.LCK at location 220"},
       false},
      {"a save over a score file the door may not write",
       {"LOCAL"},
       kLocalGameKeys,
       Layout::ScoresKept,
       1,
       {kSharedDirectoryWarning,
        "SKAMP: error 70 (Permission denied) replacing SKAMP.SCO at location 220"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorDirectory dir("skamp-operator-");
    arrange(dir, c.layout);
    const std::string scores = dir.read("SKAMP.SCO");
    const Outcome o = runDoor(dir.path(), c.args, c.keys, c.layout != Layout::Ours);
    EXPECT_EQ(o.status, c.status);
    std::istringstream err(o.err);
    std::vector<std::string> got;
    for (std::string line; std::getline(err, line);) got.push_back(line);
    if (c.errLines.empty()) {
      EXPECT_EQ(o.err, "");
    }
    ASSERT_GE(got.size(), c.errLines.size()) << o.err;
    for (std::size_t i = 0; i < c.errLines.size(); ++i) {
      std::string expected = c.errLines[i];
      if (const std::size_t at = expected.find("{dir}"); at != std::string::npos)
        expected.replace(at, 5, dir.path().string());
      EXPECT_EQ(got[i], expected);
    }
    EXPECT_EQ(dir.has("DPERR.LOG"), c.logged);
    EXPECT_EQ(dir.read("SKAMP.SCO"), scores);
  }
}

// A FIFO where the door reads a file: in the score file's place it ends the visit at once with
// a report; as a pending record beside it, the visit plays and saves around it.
TEST(OperatorProgram, AFifoInTheDoorDirectoryStopsNoNode) {
  {
    DoorDirectory dir("skamp-operator-");
    fs::remove(dir.file("SKAMP.SCO"));
    ASSERT_EQ(mkfifo(dir.file("SKAMP.SCO").c_str(), 0644), 0);
    const Outcome o = runDoor(dir.path(), {"LOCAL"}, kLocalGameKeys);
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.err.starts_with(
        "SKAMP: error 70 (not a regular file) opening SKAMP.SCO at location 200\n"))
        << o.err;
    EXPECT_NE(dir.read("DPERR.LOG").find(" ERROR 70 \r\nat line 200 "), std::string::npos);
  }
  {
    DoorDirectory dir("skamp-operator-");
    ASSERT_EQ(mkfifo(dir.file("SKAMP.SCO.4242-0.PND").c_str(), 0644), 0);
    const Outcome o = runDoor(dir.path(), {"LOCAL"}, kLocalGameKeys + "\r");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_NE(dir.read("SKAMP.SCO").find("\"SysOp\",0,"), std::string::npos);
    EXPECT_TRUE(fs::is_fifo(dir.file("SKAMP.SCO.4242-0.PND"))) << "left alone";
  }
}

// A console test run as root leaves SKAMP.SCO.LCK behind, root's and 0644. The board's user
// still saves under it afterwards.
TEST(OperatorProgram, ALockFileLeftByRootDoesNotShutTheBoardOut) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
  DoorDirectory dir("skamp-operator-");
  const Outcome asRoot = runDoor(dir.path(), {"LOCAL"}, kLocalGameKeys + "\r");
  ASSERT_EQ(asRoot.status, 0);
  ASSERT_TRUE(dir.has("SKAMP.SCO.LCK"));
  struct stat lock {};
  ASSERT_EQ(stat(dir.file("SKAMP.SCO.LCK").c_str(), &lock), 0);
  ASSERT_EQ(lock.st_uid, 0u);
  // The directory and the score file are the board user's; the lock file stays root's.
  ASSERT_EQ(chown(dir.path().c_str(), kNobody, kNoGroup), 0);
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    if (entry.path().filename() != "SKAMP.SCO.LCK") {
      ASSERT_EQ(chown(entry.path().c_str(), kNobody, kNoGroup), 0);
    }
  }
  struct stat before {};
  ASSERT_EQ(stat(dir.file("SKAMP.SCO").c_str(), &before), 0);
  // The caller has an entry of this month now: no new player's notice.
  const Outcome o = runDoor(dir.path(), {"LOCAL"}, "\r\r1\rQ\rN\r\r", true);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  struct stat after {};
  ASSERT_EQ(stat(dir.file("SKAMP.SCO").c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "the save replaced the file";
  EXPECT_EQ(after.st_uid, kNobody);
  EXPECT_FALSE(dir.has("DPERR.LOG"));
}

// A board that gives the door one terminal for standard input, output and error: the report
// of a failure must not reach the caller, who sees nothing of a start-up failure at all.
TEST(OperatorProgram, AReportNeverReachesACallerOnStandardIo) {
  DoorDirectory dir("skamp-operator-");
  Pty caller;
  SkampProcess door(dir.path().string(), {"NOCFG.CFG", "--stdio"}, [&] {
    dup2(caller.slave(), 0);
    dup2(caller.slave(), 1);
    dup2(caller.slave(), 2);
  });
  ASSERT_TRUE(door.waitForExit(10000));
  EXPECT_EQ(WEXITSTATUS(door.status()), 1);
  while (caller.receive(100)) {
  }
  EXPECT_EQ(caller.received().find("SKAMP:"), std::string::npos) << caller.received();
  EXPECT_EQ(caller.received().find("Usage"), std::string::npos);
  EXPECT_TRUE(dir.has("DPERR.LOG"));
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// SKAMP on a tmux terminal (80x30 unless told), followed by a sleep that keeps the pane as the
// door left it.
class TmuxConsole {
 public:
  TmuxConsole(const fs::path& dir, const std::string& args, const std::string& size = "-x 80 -y 30")
      : tmux_("tmux -f /dev/null -L skamp-operator-" + std::to_string(getpid()) + "-" +
              std::to_string(++servers_)) {
    shell(tmux_ + " new-session -d " + size + " -s door " +
          shellQuoted("cd " + dir.string() + " && " + skampPath() + " " + args +
                      " 2>/dev/null; echo ended >" + (dir / "ENDED").string() + "; sleep 600"));
  }
  ~TmuxConsole() { shell(tmux_ + " kill-server 2>/dev/null"); }
  std::vector<std::string> screen() {
    return lines(shell(tmux_ + " capture-pane -p -t door").output);
  }
  void press(const std::string& key) { shell(tmux_ + " send-keys -t door " + key); }

 private:
  static inline int servers_ = 0;  // a server of its own each: a killed one may linger a moment
  std::string tmux_;
};

bool waitFor(const fs::path& file, int seconds) {
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (!fs::exists(file) && Clock::now() < end) poll(nullptr, 0, 50);
  return fs::exists(file);
}

TEST(OperatorProgram, AStartUpFailureStaysOnTheSysopsScreen) {
  if (shell("command -v tmux").output.empty()) GTEST_SKIP() << "tmux is not installed";
  DoorDirectory dir("skamp-operator-");
  TmuxConsole console(dir.path(), "NOCFG.CFG");
  ASSERT_TRUE(waitFor(dir.path() / "ENDED", 10));
  poll(nullptr, 0, 200);  // tmux takes in the last bytes
  const std::vector<std::string> screen = console.screen();
  ASSERT_GE(screen.size(), 2u);
  EXPECT_EQ(screen[0], "File not found");
  EXPECT_EQ(screen[1], "TIME LIMIT EXCEEDED!");
}

TEST(OperatorProgram, CarrierLossStaysOnTheSysopsScreen) {
  if (shell("command -v tmux").output.empty()) GTEST_SKIP() << "tmux is not installed";
  DoorDirectory dir("skamp-operator-");
  Pty caller;
  dir.write("SKAMP.CFG", common::doorConfigText(test_support::boardConfig("DOOR.SYS")));
  dir.write("DOOR.SYS",
            platform::crlfLines(test_support::doorSysLines(caller.slavePath(), "Ann Caller")));
  TmuxConsole console(dir.path(), "SKAMP.CFG");
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (caller.received().find("] to continue...") == std::string::npos && Clock::now() < end)
    caller.receive(100);
  caller.hangUp();
  ASSERT_TRUE(waitFor(dir.path() / "ENDED", 10));
  poll(nullptr, 0, 200);
  const std::vector<std::string> screen = console.screen();
  ASSERT_GE(screen.size(), 5u);
  EXPECT_EQ(screen[4].find("Carrier Dropped - Returning to The Quarry"), 19u) << screen[4];
}

// A terminal too small for the status bar says so on its last row rather than cutting the bar
// off without a word.
TEST(OperatorProgram, ATerminalSmallerThanTheScreenIsNamed) {
  if (shell("command -v tmux").output.empty()) GTEST_SKIP() << "tmux is not installed";
  DoorDirectory dir("skamp-operator-");
  TmuxConsole console(dir.path(), "LOCAL", "-x 80 -y 20");
  const std::string notice = "This terminal is 80x20: the door needs 80x25";
  std::vector<std::string> screen;
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < end) {
    screen = console.screen();
    if (screen.size() == 20 && screen[19].starts_with(notice)) break;
    poll(nullptr, 0, 100);
  }
  ASSERT_EQ(screen.size(), 20u);
  EXPECT_TRUE(screen[19].starts_with(notice)) << screen[19];
  console.press("F10");
  EXPECT_TRUE(waitFor(dir.path() / "ENDED", 10));
}

}  // namespace
