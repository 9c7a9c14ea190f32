// The built SKAMP on the lines today's boards hand it: a telnet socket named by --socket N, and
// a pseudo-terminal as standard input and output with --stdio (the board's own pty, its
// controlling terminal). A caller plays from the menu to a saved game; another goes away in the
// middle of a round by closing the line, by SIGHUP or by SIGTERM, and the door leaves through
// its carrier-lost exit: a normal end, nothing logged, the score file as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/door_config.h"
#include "platform/files.h"
#include "tests/door/socket_caller.h"

namespace {

namespace fs = std::filesystem;
using door::testing::SocketCaller;

const std::string kSkamp = SKAMP_BINARY_DIR "/door/SKAMP";
const std::string kOffer("\xFF\xFB\x01\xFF\xFB\x03", 6);
const std::string kName("Ann\xFFLee", 7);
const std::string kGoodbye = "Closing Door and Returning to ";

// A door directory with the shipped files, SKAMP.CFG, and a DOOR.SYS whose line 1 says "COM1:"
// although the caller is elsewhere, as boards write it.
class DoorDirectory {
 public:
  DoorDirectory() {
    char pattern[] = "/tmp/skamp-board-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("no temporary directory");
    path_ = pattern;
    for (const char* name : {"SKAMP.SCO", "SKAMP.TXT"}) {
      const fs::path shipped = fs::path(SKAMP_SOURCE_DIR) / "dist" / name;
      if (fs::exists(shipped))
        fs::copy_file(shipped, path_ / name);
      else
        write(name, std::string(name) == "SKAMP.SCO" ? "\"\",0\r\n" : "Instructions.\r\n");
    }
    common::DoorConfig config;
    config.bbsType = "2";
    config.bbsName = "The Quarry";
    config.sysopFirstName = "Ann";
    config.sysopLastName = "Lee";
    config.dropFilePath = "DOOR.SYS";
    config.lockedSpeed = "NO";
    write("SKAMP.CFG", common::doorConfigText(config));
    std::vector<std::string> lines(21);
    lines[0] = "COM1:";
    lines[1] = "2400";
    lines[2] = "8";
    lines[9] = kName;
    lines[18] = "60";
    lines[19] = "GR";
    write("DOOR.SYS", platform::crlfLines(lines));
  }
  ~DoorDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string path() const { return path_.string(); }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  bool has(const std::string& name) const { return fs::exists(path_ / name); }
  std::set<std::string> names() const {
    std::set<std::string> result;
    for (const auto& entry : fs::directory_iterator(path_))
      result.insert(entry.path().filename().string());
    return result;
  }

 private:
  fs::path path_;
};

// SKAMP as a child; the setUp function arranges its descriptors (it runs in the child between
// fork and exec, so it only makes system calls).
class DoorProcess {
 public:
  DoorProcess(const std::string& dir, std::vector<std::string> args,
              const std::function<void()>& setUp) {
    std::vector<char*> argv;
    args.insert(args.begin(), "SKAMP");
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      setUp();
      if (chdir(dir.c_str()) != 0) _exit(127);
      execv(kSkamp.c_str(), argv.data());
      _exit(127);
    }
  }
  ~DoorProcess() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  bool waitForExit(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!exited_ && std::chrono::steady_clock::now() < end) {
      if (waitpid(pid_, &status_, WNOHANG) == pid_)
        exited_ = true;
      else
        poll(nullptr, 0, 20);
    }
    return exited_;
  }
  // Ended by returning from the program, not by a signal.
  bool endedNormally() const { return exited_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0; }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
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

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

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
      while (count(got, p.text) > p.seen) {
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
  std::unique_ptr<DoorProcess> start(const std::string& dir) {
    const int fd = socket_.doorEnd();
    auto door = std::make_unique<DoorProcess>(
        dir, std::vector<std::string>{"SKAMP.CFG", "--socket", "7"}, [fd] {
          const int devNull = open("/dev/null", O_RDWR);
          dup2(devNull, 0);
          dup2(devNull, 1);
          dup2(devNull, 2);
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
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
      throw std::runtime_error("no pseudo-terminal");
    slavePath_ = ptsname(master_);
    slave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    tcgetattr(slave_, &cooked_);
    caller.receive = [this](int ms) {
      pollfd p{master_, POLLIN, 0};
      if (master_ >= 0 && poll(&p, 1, ms) > 0 && (p.revents & POLLIN)) {
        char buffer[4096];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) received_.append(buffer, static_cast<std::size_t>(n));
      }
      return received_;
    };
    caller.type = [this](const std::string& bytes) {
      if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("caller cannot type");
    };
  }
  ~StdioRun() {
    if (master_ >= 0) close(master_);
    close(slave_);
  }
  std::unique_ptr<DoorProcess> start(const std::string& dir) {
    const char* path = slavePath_.c_str();
    return std::make_unique<DoorProcess>(
        dir, std::vector<std::string>{"SKAMP.CFG", "--stdio"}, [path] {
          setsid();
          const int fd = open(path, O_RDWR);  // the first terminal a new session opens is its own
          dup2(fd, 0);
          dup2(fd, 1);
          dup2(fd, 2);
          if (fd > 2) close(fd);
        });
  }
  void hangUp() {
    close(master_);
    master_ = -1;
  }
  // The slave's settings are as they were before the door made them raw.
  bool settingsRestored() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now.c_lflag == cooked_.c_lflag && now.c_iflag == cooked_.c_iflag &&
           now.c_oflag == cooked_.c_oflag && now.c_cflag == cooked_.c_cflag;
  }
  std::string received() const { return received_; }

  Caller caller;

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
  termios cooked_{};
  std::string received_;
};

// The caller's bytes with the offer taken off and 255 pairs made single again.
std::string undoubled(const std::string& wire) {
  EXPECT_EQ(wire.substr(0, kOffer.size()), kOffer) << "the door's first bytes are its offer";
  std::string data;
  for (std::size_t i = kOffer.size(); i < wire.size(); ++i) {
    data += wire[i];
    if (wire[i] != '\xFF') continue;
    EXPECT_TRUE(i + 1 < wire.size() && wire[i + 1] == '\xFF') << "a lone 255 at " << i;
    ++i;
  }
  return data;
}

// What the caller must have seen of a visit that saved its game, in this order.
void expectAWholeVisit(const std::string& seen) {
  std::size_t at = 0;
  for (const std::string& text :
       {std::string("Enter your selection ==> "), std::string("1\r\n"), std::string("]uit). "),
        std::string("Do you wish to see the scores ("), std::string("Y\r\n"),
        std::string("ScamperQuarryChaser! Scores"), kName, kGoodbye}) {
    const std::size_t found = seen.find(text, at);
    ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << text;
    at = found + text.size();
  }
}

TEST(BoardLineProgram, ATelnetCallerOnAnInheritedSocketSavesAGame) {
  ASSERT_TRUE(fs::exists(kSkamp));
  DoorDirectory dir;
  SocketRun run;
  auto door = run.start(dir.path());
  EXPECT_TRUE(playVisit(run.caller));
  ASSERT_TRUE(door->waitForExit(20000));
  EXPECT_TRUE(door->endedNormally());

  const std::string wire = run.received();
  EXPECT_NE(wire.find(" = Ann\xFF\xFFLee"), std::string::npos) << "the name goes out doubled";
  expectAWholeVisit(undoubled(wire));
  EXPECT_NE(dir.read("SKAMP.SCO").find("\"" + kName + "\","), std::string::npos);
  EXPECT_FALSE(dir.has("DPERR.LOG"));
}

TEST(BoardLineProgram, ACallerOnStandardIoSavesAGameAndGetsTheTerminalBack) {
  ASSERT_TRUE(fs::exists(kSkamp));
  DoorDirectory dir;
  StdioRun run;
  auto door = run.start(dir.path());
  EXPECT_TRUE(playVisit(run.caller));
  ASSERT_TRUE(door->waitForExit(20000));
  EXPECT_TRUE(door->endedNormally());

  const std::string seen = run.received();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0], '\x0c') << "nothing but the door writes to standard output";
  EXPECT_NE(seen.find(" = Ann\xFFLee"), std::string::npos) << "no telnet on a terminal";
  expectAWholeVisit(seen);
  EXPECT_TRUE(run.settingsRestored());
  EXPECT_NE(dir.read("SKAMP.SCO").find("\"" + kName + "\","), std::string::npos);
  EXPECT_FALSE(dir.has("DPERR.LOG"));
}

// Options the door does not know make the command line invalid ("Invalid command line
// parameters.", then error 64 for the empty name), so a mistyped batch file is reported, not
// half obeyed; a socket descriptor the board did not pass is a device that is not there (68).
TEST(BoardLineProgram, AMistypedLineOptionIsReportedInTheErrorLog) {
  ASSERT_TRUE(fs::exists(kSkamp));
  const struct {
    std::vector<std::string> args;
    std::string record;
  } cases[] = {
      {{"SKAMP.CFG", "--socket"}, "ERROR 64 \r\nat line 100 "},
      {{"SKAMP.CFG", "--socket", "seven"}, "ERROR 64 \r\nat line 100 "},
      {{"SKAMP.CFG", "--socket", "-1"}, "ERROR 64 \r\nat line 100 "},
      {{"SKAMP.CFG", "--stdio", "--socket", "7"}, "ERROR 64 \r\nat line 100 "},
      {{"SKAMP.CFG", "--STDIO"}, "ERROR 64 \r\nat line 100 "},
      {{"SKAMP.CFG", "--socket", "9"}, "ERROR 68 \r\nat line 120 "},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    DoorDirectory dir;
    DoorProcess door(dir.path(), c.args, [] {
      const int devNull = open("/dev/null", O_RDWR);
      for (int fd = 0; fd <= 9; ++fd) dup2(devNull, fd);
      close(9);  // descriptor 9 is not open
    });
    ASSERT_TRUE(door.waitForExit(20000));
    EXPECT_TRUE(door.endedNormally());
    EXPECT_NE(dir.read("DPERR.LOG").find(c.record), std::string::npos) << dir.read("DPERR.LOG");
  }
}

// A local test has no caller: a line option beside LOCAL is ignored and the sysop plays from
// the keyboard (here standard input) as ever.
TEST(BoardLineProgram, LocalIgnoresALineOption) {
  ASSERT_TRUE(fs::exists(kSkamp));
  DoorDirectory dir;
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  const std::string script = "\r\r\r4\ry\r";
  ASSERT_EQ(write(keys[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
  close(keys[1]);
  const int keyFd = keys[0];
  DoorProcess door(dir.path(), {"LOCAL", "--socket", "0"}, [keyFd] {
    const int devNull = open("/dev/null", O_RDWR);
    dup2(keyFd, 0);
    dup2(devNull, 1);
    dup2(devNull, 2);
  });
  close(keys[0]);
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
  ASSERT_TRUE(fs::exists(kSkamp));
  for (const GoingCase& c : kGoings) {
    SCOPED_TRACE(c.what);
    DoorDirectory dir;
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
