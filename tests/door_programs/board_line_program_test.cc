// The built SKAMP on the lines today's boards hand it: a telnet socket named by --socket N, and
// a pseudo-terminal as standard input and output with --stdio (the board's own pty, its
// controlling terminal). A caller plays from the menu to a saved game; another goes away in the
// middle of a round by closing the line, by SIGHUP or by SIGTERM, and the door leaves through
// its carrier-lost exit: a normal end, nothing logged, the score file as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/door_config.h"
#include "platform/files.h"
#include "tests/support/door_directory.h"
#include "tests/support/pty.h"
#include "tests/support/received.h"
#include "tests/support/socket_caller.h"

namespace {

namespace fs = std::filesystem;
using test_support::DoorDirectory;
using test_support::expectInOrder;
using test_support::occurrences;
using test_support::Pty;
using test_support::quietStdio;
using test_support::skampPath;
using test_support::SkampProcess;
using test_support::SocketCaller;

const std::string kName("Ann\xFFLee", 7);
const std::string kGoodbye = "Closing Door and Returning to ";

// A door directory with the shipped files, SKAMP.CFG, and a DOOR.SYS whose line 1 says "COM1:"
// although the caller is elsewhere, as boards write it.
class BoardDirectory : public DoorDirectory {
 public:
  BoardDirectory() : DoorDirectory("skamp-board-") {
    write("SKAMP.CFG", common::doorConfigText(test_support::boardConfig("DOOR.SYS")));
    write("DOOR.SYS", platform::crlfLines(test_support::doorSysLines("COM1:", kName)));
  }
};

// The caller's side of the line, whatever it is.
struct Caller {
  std::function<std::string(int)> receive;  // everything so far, after waiting up to n ms
  std::function<void(const std::string&)> type;
  std::string enter = "\r";
  // Wrapped round every answer: what a telnet client sends unasked.
  std::function<std::string(const std::string&, int)> garnish = [](const std::string& a, int) {
    return a;
  };
};

// Plays a visit by answering each prompt as it appears: Enter to every pause, 1 at the menu,
// two moves that stay put and then Q (N should a catch end the round first), Y to the scores.
// With stopAtMove set it stops once that many move prompts have appeared, and fails should the
// visit end first.
bool playVisit(Caller& caller, int stopAtMove = 0) {
  struct Prompt {
    std::string text;
    std::function<std::string(int)> answer;  // by occurrence, from 1
    int seen = 0;
  };
  std::vector<Prompt> prompts = {
      {"] to continue...", [](int) { return std::string(); }},
      {"Enter your selection ==> ", [](int) { return std::string("1"); }},
      {"]uit). ", [](int n) { return std::string(n <= 2 ? "5" : "q"); }},
      {"Play another round (", [](int) { return std::string("N"); }},
      {"Do you wish to see the scores (", [](int) { return std::string("Y"); }},
  };
  int answered = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end) {
    const std::string got = caller.receive(50);
    if (got.find(kGoodbye) != std::string::npos) return stopAtMove == 0;
    for (Prompt& p : prompts) {
      while (occurrences(got, p.text) > p.seen) {
        ++p.seen;
        if (p.text == "]uit). " && stopAtMove > 0 && p.seen >= stopAtMove) return true;
        caller.type(caller.garnish(p.answer(p.seen) + caller.enter, ++answered));
      }
    }
  }
  return false;
}

// A telnet caller on a socket the door inherits as descriptor 7.
class SocketRun {
 public:
  SocketRun() : socket_(SocketCaller::Kind::Unix) {
    caller.receive = [this](int ms) {
      socket_.waitForMore(seen_, ms);
      const std::string got = socket_.received();
      seen_ = got.size();
      return got;
    };
    caller.type = [this](const std::string& bytes) { socket_.type(bytes); };
    // Negotiations before, inside and after answers; Enter as CR NUL or CR LF by turns.
    caller.garnish = [](const std::string& answer, int n) {
      const std::string enterAs = n % 2 ? std::string("\r\0", 2) : "\r\n";
      const std::string body = answer.substr(0, answer.size() - 1);
      return std::string("\xFF\xFD\x01") + body +
             std::string("\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0", 9) + enterAs + "\xFF\xF1";
    };
  }
  std::unique_ptr<SkampProcess> start(const std::string& dir) {
    const int fd = socket_.doorEnd();
    auto door = std::make_unique<SkampProcess>(
        dir, std::vector<std::string>{"SKAMP.CFG", "--socket", "7"}, [fd] {
          quietStdio();
          if (fd == 7)
            fcntl(fd, F_SETFD, 0);
          else
            dup2(fd, 7);
        });
    close(fd);
    socket_.releaseDoorEnd();
    return door;
  }
  void hangUp() { socket_.hangUp(); }
  std::string received() { return socket_.received(); }

  Caller caller;

 private:
  SocketCaller socket_;
  std::size_t seen_ = 0;
};

// A caller on the board's pseudo-terminal, which the door has as its controlling terminal and
// as descriptors 0, 1 and 2. The test keeps the slave open too, to see its settings.
class StdioRun {
 public:
  StdioRun() {
    tcgetattr(pty_.slave(), &cooked_);
    caller.receive = [this](int ms) {
      pty_.receive(ms);
      return pty_.received();
    };
    caller.type = [this](const std::string& bytes) { pty_.type(bytes); };
  }
  std::unique_ptr<SkampProcess> start(const std::string& dir) {
    const char* path = pty_.slavePath().c_str();
    return std::make_unique<SkampProcess>(
        dir, std::vector<std::string>{"SKAMP.CFG", "--stdio"}, [path] {
          setsid();
          const int fd = open(path, O_RDWR);  // the first terminal a new session opens is its own
          dup2(fd, 0);
          dup2(fd, 1);
          dup2(fd, 2);
          if (fd > 2) close(fd);
        });
  }
  void hangUp() { pty_.closeMaster(); }
  // The slave's settings are as they were before the door made them raw.
  bool settingsRestored() const {
    termios now{};
    tcgetattr(pty_.slave(), &now);
    return now.c_lflag == cooked_.c_lflag && now.c_iflag == cooked_.c_iflag &&
           now.c_oflag == cooked_.c_oflag && now.c_cflag == cooked_.c_cflag;
  }
  std::string received() const { return pty_.received(); }

  Caller caller;

 private:
  Pty pty_;
  termios cooked_{};
};

// What the caller must have seen of a visit that saved its game, in this order.
void expectAWholeVisit(const std::string& seen) {
  expectInOrder(seen,
                {"Enter your selection ==> ", "1\r\n", "]uit). ", "Do you wish to see the scores (",
                 "Y\r\n", "ScamperQuarryChaser! Scores", kName, kGoodbye});
}

// Starts the door on the run's line and plays a visit to its saved game and a normal end.
template <class Run>
void playToTheEnd(Run& run, const BoardDirectory& dir) {
  auto door = run.start(dir.path());
  EXPECT_TRUE(playVisit(run.caller));
  ASSERT_TRUE(door->waitForExit(20000));
  EXPECT_TRUE(door->endedNormally());
}

// The caller's game is in the score file and nothing was logged.
void expectSavedWithoutErrors(const BoardDirectory& dir) {
  EXPECT_NE(dir.read("SKAMP.SCO").find("\"" + kName + "\","), std::string::npos);
  EXPECT_FALSE(dir.has("DPERR.LOG"));
}

TEST(BoardLineProgram, ATelnetCallerOnAnInheritedSocketSavesAGame) {
  ASSERT_TRUE(fs::exists(skampPath()));
  BoardDirectory dir;
  SocketRun run;
  ASSERT_NO_FATAL_FAILURE(playToTheEnd(run, dir));

  const std::string wire = run.received();
  EXPECT_NE(wire.find(" = Ann\xFF\xFFLee"), std::string::npos) << "the name goes out doubled";
  expectAWholeVisit(test_support::telnetData(wire));
  expectSavedWithoutErrors(dir);
}

TEST(BoardLineProgram, ACallerOnStandardIoSavesAGameAndGetsTheTerminalBack) {
  ASSERT_TRUE(fs::exists(skampPath()));
  BoardDirectory dir;
  StdioRun run;
  ASSERT_NO_FATAL_FAILURE(playToTheEnd(run, dir));

  const std::string seen = run.received();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0], '\x0c') << "nothing but the door writes to standard output";
  EXPECT_NE(seen.find(" = Ann\xFFLee"), std::string::npos) << "no telnet on a terminal";
  expectAWholeVisit(seen);
  EXPECT_TRUE(run.settingsRestored());
  expectSavedWithoutErrors(dir);
}

// Options the door does not know make the command line invalid ("Invalid command line
// parameters.", then error 64 for the empty name), so a mistyped batch file is reported, not
// half obeyed; a socket descriptor the board did not pass is a device that is not there (68).
TEST(BoardLineProgram, AMistypedLineOptionIsReportedInTheErrorLog) {
  ASSERT_TRUE(fs::exists(skampPath()));
  const struct {
    std::vector<std::string> args;
    std::string record;
    int status;
  } cases[] = {
      {{"SKAMP.CFG", "--socket"}, "ERROR 64 \r\nat line 100 ", 2},
      {{"SKAMP.CFG", "--socket", "seven"}, "ERROR 64 \r\nat line 100 ", 2},
      {{"SKAMP.CFG", "--socket", "-1"}, "ERROR 64 \r\nat line 100 ", 2},
      {{"SKAMP.CFG", "--stdio", "--socket", "7"}, "ERROR 64 \r\nat line 100 ", 2},
      {{"SKAMP.CFG", "--STDIO"}, "ERROR 64 \r\nat line 100 ", 2},
      {{"SKAMP.CFG", "--socket", "9"}, "ERROR 68 \r\nat line 120 ", 1},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    BoardDirectory dir;
    SkampProcess door(dir.path(), c.args, [] {
      const int devNull = open("/dev/null", O_RDWR);
      for (int fd = 0; fd <= 9; ++fd) dup2(devNull, fd);
      close(9);  // descriptor 9 is not open
    });
    ASSERT_TRUE(door.waitForExit(20000));
    // An invalid command line, or a failure the error trap ended.
    ASSERT_TRUE(WIFEXITED(door.status()));
    EXPECT_EQ(WEXITSTATUS(door.status()), c.status);
    EXPECT_NE(dir.read("DPERR.LOG").find(c.record), std::string::npos) << dir.read("DPERR.LOG");
  }
}

// A local test has no caller: a line option beside LOCAL is ignored and the sysop plays from
// the keyboard (here standard input) as ever.
TEST(BoardLineProgram, LocalIgnoresALineOption) {
  ASSERT_TRUE(fs::exists(skampPath()));
  BoardDirectory dir;
  const int keys = test_support::keysPipe(test_support::kLocalVisitKeys);
  ASSERT_GE(keys, 0);
  SkampProcess door(dir.path(), {"LOCAL", "--socket", "0"}, [keys] { quietStdio(keys); });
  close(keys);
  ASSERT_TRUE(door.waitForExit(20000));
  EXPECT_TRUE(door.endedNormally());
  EXPECT_FALSE(dir.has("DPERR.LOG"));
}

enum class Going { Close, Hangup, Terminate };

struct GoingCase {
  const char* what;
  bool socket;
  Going going;
};

const GoingCase kGoings[] = {
    {"socket closed", true, Going::Close},       {"socket, SIGHUP", true, Going::Hangup},
    {"socket, SIGTERM", true, Going::Terminate}, {"pty closed", false, Going::Close},
    {"pty, SIGHUP", false, Going::Hangup},       {"pty, SIGTERM", false, Going::Terminate},
};

TEST(BoardLineProgram, GoingAwayInTheMiddleOfARoundIsLostCarrier) {
  ASSERT_TRUE(fs::exists(skampPath()));
  for (const GoingCase& c : kGoings) {
    SCOPED_TRACE(c.what);
    BoardDirectory dir;
    const std::string scores = dir.read("SKAMP.SCO");
    const std::set<std::string> files = dir.names();
    SocketRun socketRun;
    StdioRun stdioRun;
    Caller& caller = c.socket ? socketRun.caller : stdioRun.caller;
    auto door = c.socket ? socketRun.start(dir.path()) : stdioRun.start(dir.path());
    // The first move of the first round: the computer, next to the caller's piece, could catch
    // it on any move after this and end the round.
    ASSERT_TRUE(playVisit(caller, 1)) << "the first move was never asked for";
    switch (c.going) {
      case Going::Close:
        if (c.socket)
          socketRun.hangUp();
        else
          stdioRun.hangUp();
        break;
      case Going::Hangup:
        kill(door->pid(), SIGHUP);
        break;
      case Going::Terminate:
        kill(door->pid(), SIGTERM);
        break;
    }
    ASSERT_TRUE(door->waitForExit(20000));
    EXPECT_TRUE(door->endedNormally()) << "the signal was taken as lost carrier";
    EXPECT_FALSE(dir.has("DPERR.LOG"));
    EXPECT_EQ(dir.read("SKAMP.SCO"), scores) << "the game in progress is not saved";
    std::set<std::string> left = dir.names();
    left.erase("SKAMP.SCO.LCK");  // the lock file stays by design
    EXPECT_EQ(left, files) << "no half-written file is left behind";
    if (!c.socket && c.going != Going::Close) {
      EXPECT_TRUE(stdioRun.settingsRestored());
    }
  }
}

}  // namespace
