// The built SKAMP program from the outside: a caller on a pseudo-terminal named in DOOR.SYS
// walks to the menu and quits; "local" typed in lower case still starts a LOCAL test; and the
// sysop's console under tmux shows the status bar.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/door_config.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kSkamp = SKAMP_BINARY_DIR "/door/SKAMP";

// A door directory of its own with the files an installation ships.
class DoorDirectory {
 public:
  DoorDirectory() {
    char pattern[] = "/tmp/skamp-program-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("no temporary directory");
    path_ = pattern;
    for (const char* name : {"SKAMP.SCO", "SKAMP.TXT"}) {
      const fs::path shipped = fs::path(SKAMP_SOURCE_DIR) / "dist" / name;
      if (fs::exists(shipped))
        fs::copy_file(shipped, path_ / name);
      else
        write(name, std::string(name) == "SKAMP.SCO" ? "\"\",0\r\n" : "Instructions.\r\n");
    }
  }
  ~DoorDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string path() const { return path_.string(); }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
  }
  bool has(const std::string& name) const { return fs::exists(path_ / name); }

 private:
  fs::path path_;
};

// The caller's modem: the master side of a pseudo-terminal. The slave stays open here too, so
// the master reads nothing odd before the door has opened its end.
class CallerLine {
 public:
  CallerLine() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
      throw std::runtime_error("no pseudo-terminal");
    slavePath_ = ptsname(master_);
    holdSlave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~CallerLine() {
    close(master_);
    if (holdSlave_ >= 0) close(holdSlave_);
  }
  const std::string& slavePath() const { return slavePath_; }
  void type(const std::string& bytes) {
    if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error("caller cannot type");
  }
  // Collects what arrives for up to timeoutMs; returns everything received so far.
  const std::string& receive(int timeoutMs) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN)) {
      char buffer[4096];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) received_.append(buffer, static_cast<std::size_t>(n));
    }
    return received_;
  }

 private:
  int master_ = -1;
  int holdSlave_ = -1;
  std::string slavePath_;
  std::string received_;
};

// SKAMP started in a door directory with no terminal; keys come from standard input.
class DoorProcess {
 public:
  DoorProcess(const std::string& dir, const std::string& argument, int keysFd) {
    pid_ = fork();
    if (pid_ == 0) {
      const int devNull = open("/dev/null", O_RDWR);
      dup2(keysFd >= 0 ? keysFd : devNull, 0);
      dup2(devNull, 1);
      dup2(devNull, 2);
      if (chdir(dir.c_str()) != 0) _exit(127);
      execl(kSkamp.c_str(), "SKAMP", argument.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~DoorProcess() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // True once the program has ended (within timeoutMs); its status in status().
  bool waitForExit(int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!exited_ && Clock::now() < end) {
      if (waitpid(pid_, &status_, WNOHANG) == pid_)
        exited_ = true;
      else
        poll(nullptr, 0, 20);
    }
    return exited_;
  }
  int status() const { return status_; }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
};

std::string configFor(const std::string& dropFile) {
  common::DoorConfig config;
  config.bbsType = "2";
  config.bbsName = "The Quarry";
  config.sysopFirstName = "Ann";
  config.sysopLastName = "Lee";
  config.dropFilePath = dropFile;
  config.lockedSpeed = "NO";
  return common::doorConfigText(config);
}

std::string doorSys(const std::string& port) {
  std::vector<std::string> lines(21);
  lines[0] = port;
  lines[1] = "2400";
  lines[2] = "8";
  lines[9] = "Ann Caller";
  lines[18] = "60";
  lines[19] = "GR";
  return platform::crlfLines(lines);
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Program, ACallerReachesTheMenuAndQuits) {
  ASSERT_TRUE(fs::exists(kSkamp));
  DoorDirectory dir;
  CallerLine caller;
  dir.write("SKAMP.CFG", configFor("DOOR.SYS"));
  dir.write("DOOR.SYS", doorSys(caller.slavePath()));
  DoorProcess door(dir.path(), "SKAMP.CFG", -1);

  const std::string goodbye =
      "\x1b[1;37;40m\xAE \x1b[1;34;40mClosing Door and Returning to "
      "\x1b[1;31;40mBBS\x1b[1;34;40m ....\x1b[1;37;40m \xAF\r\n";
  int enters = 0;
  bool chose = false, confirmed = false;
  const auto end = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < end) {
    const std::string& got = caller.receive(50);
    // Every Enter prompt on the way (logo, title, a new player's notice) is answered.
    if (count(got, "] to continue...") > enters) {
      ++enters;
      caller.type("\r");
    }
    if (!chose && got.find("Enter your selection ==> ") != std::string::npos) {
      chose = true;
      caller.type("4\r");
    }
    if (!confirmed && got.find("<Y/N>? ") != std::string::npos) {
      confirmed = true;
      caller.type("Y\r");
    }
    if (got.ends_with(goodbye)) break;
  }
  EXPECT_GE(enters, 2);
  EXPECT_TRUE(chose);
  EXPECT_TRUE(confirmed);
  EXPECT_TRUE(caller.receive(0).ends_with(goodbye));
  ASSERT_TRUE(door.waitForExit(5000));
  EXPECT_TRUE(WIFEXITED(door.status()));
  EXPECT_FALSE(dir.has("DPERR.LOG"));
}

// The command line arrives as DOS gives it: leading blanks gone, upper case. " local" is LOCAL,
// so nothing is read but the score file and the sysop quits from the keyboard.
TEST(Program, LowerCaseLocalIsALocalTest) {
  ASSERT_TRUE(fs::exists(kSkamp));
  DoorDirectory dir;
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  // Enter for the logo, the title and perhaps the new player's notice (an extra Enter at the
  // menu only rings the bell), then quit.
  const std::string script = "\r\r\r4\ry\r";
  ASSERT_EQ(write(keys[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
  close(keys[1]);
  DoorProcess door(dir.path(), " local", keys[0]);
  close(keys[0]);
  ASSERT_TRUE(door.waitForExit(20000));
  EXPECT_FALSE(dir.has("DPERR.LOG"));
}

// A command run through the shell; its standard output.
std::string run(const std::string& command) {
  std::string output;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
    pclose(p);
  }
  return output;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// The sysop's console: SKAMP LOCAL in an 80x25 tmux window shows the status bar on rows 24
// and 25; F10 then ends the test visit.
TEST(Program, LocalConsoleUnderTmuxShowsTheStatusBar) {
  ASSERT_TRUE(fs::exists(kSkamp));
  if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  DoorDirectory dir;
  const std::string tmux = "tmux -f /dev/null -L skamp-program-" + std::to_string(getpid());
  struct Server {
    std::string tmux;
    ~Server() { run(tmux + " kill-server 2>/dev/null"); }
  } server{tmux};
  run(tmux + " new-session -d -x 80 -y 25 -s door 'cd " + dir.path() + " && exec " + kSkamp +
      " LOCAL'");

  std::vector<std::string> screen;
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < end) {
    screen = lines(run(tmux + " capture-pane -p -t door"));
    if (screen.size() >= 25 && screen[23].find("SysOp") != std::string::npos) break;
    poll(nullptr, 0, 100);
  }
  ASSERT_GE(screen.size(), 25u);
  EXPECT_EQ(screen[23].find("SysOp"), 1u);
  EXPECT_EQ(screen[23].find("ScamperQuarryChaser! Version 2.1"), 22u);
  EXPECT_EQ(screen[23].find("(Local)"), 59u);
  EXPECT_EQ(screen[23].find(" 998"), 75u);
  EXPECT_EQ(screen[24].find("[F7]=Chat On"), 1u);
  EXPECT_EQ(screen[24].find("[F10]=Return to BBS"), 60u);

  run(tmux + " send-keys -t door F10");
  bool ended = false;
  const auto quit = Clock::now() + std::chrono::seconds(10);
  while (!ended && Clock::now() < quit) {
    ended = run(tmux + " list-panes -t door -F '#{pane_dead}' 2>/dev/null").empty();
    poll(nullptr, 0, 100);
  }
  EXPECT_TRUE(ended);
}

}  // namespace
