// The built SKAMP program from the outside: a caller on a pseudo-terminal named in DOOR.SYS
// walks to the menu and quits; "local" typed in lower case still starts a LOCAL test; and the
// sysop's console under tmux shows the status bar.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/door_programs/menu_walk.h"
#include "tests/support/door_directory.h"
#include "tests/support/pty.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test_support::DoorDirectory;
using test_support::Pty;
using test_support::quietStdio;
using test_support::shell;
using test_support::skampPath;
using test_support::SkampProcess;

TEST(Program, ACallerReachesTheMenuAndQuits) {
  ASSERT_TRUE(fs::exists(skampPath()));
  DoorDirectory dir("skamp-program-");
  Pty caller;
  test_support::writeBoardVisit(dir, caller.slavePath());
  SkampProcess door(dir.path(), {"SKAMP.CFG"});

  const std::string goodbye =
      "\x1b[1;37;40m\xAE \x1b[1;34;40mClosing Door and Returning to "
      "\x1b[1;31;40mBBS\x1b[1;34;40m ....\x1b[1;37;40m \xAF\r\n";
  // Every Enter prompt on the way (logo, title, a new player's notice) is answered.
  door_programs::MenuWalk walk(caller);
  const auto end = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < end) {
    walk.step();
    if (caller.received().ends_with(goodbye)) break;
  }
  EXPECT_GE(walk.enters(), 2);
  EXPECT_TRUE(walk.chose());
  EXPECT_TRUE(walk.confirmed());
  caller.receive(0);
  EXPECT_TRUE(caller.received().ends_with(goodbye));
  ASSERT_TRUE(door.waitForExit(5000));
  EXPECT_TRUE(WIFEXITED(door.status()));
  EXPECT_FALSE(dir.has("DPERR.LOG"));
}

// The command line arrives as DOS gives it: leading blanks gone, upper case. " local" is LOCAL,
// so nothing is read but the score file and the sysop quits from the keyboard.
TEST(Program, LowerCaseLocalIsALocalTest) {
  ASSERT_TRUE(fs::exists(skampPath()));
  DoorDirectory dir("skamp-program-");
  const int keys = test_support::keysPipe(test_support::kLocalVisitKeys);
  ASSERT_GE(keys, 0);
  SkampProcess door(dir.path(), {" local"}, [keys] { quietStdio(keys); });
  close(keys);
  ASSERT_TRUE(door.waitForExit(20000));
  EXPECT_FALSE(dir.has("DPERR.LOG"));
}

// A command run through the shell; its standard output.
std::string run(const std::string& command) {
  return shell(command).output;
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
  ASSERT_TRUE(fs::exists(skampPath()));
  if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  DoorDirectory dir("skamp-program-");
  const std::string tmux = "tmux -f /dev/null -L skamp-program-" + std::to_string(getpid());
  struct Server {
    std::string tmux;
    ~Server() { run(tmux + " kill-server 2>/dev/null"); }
  } server{tmux};
  run(tmux + " new-session -d -x 80 -y 25 -s door 'cd " + dir.path().string() + " && exec " +
      skampPath() + " LOCAL'");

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
