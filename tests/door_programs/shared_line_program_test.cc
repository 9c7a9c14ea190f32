// Two doors given one line: a node whose drop file still names another node's port. The built
// SKAMP that comes second must fail at once (error 68 at the line's opening, exit status 1)
// without a byte to the first door's caller, who plays on undisturbed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/door_programs/menu_walk.h"
#include "tests/support/door_directory.h"
#include "tests/support/pty.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using door_programs::kPause;
using door_programs::waitForText;
using test_support::DoorDirectory;
using test_support::Pty;
using test_support::skampPath;
using test_support::SkampProcess;
using test_support::writeBoardVisit;

TEST(SharedLineProgram, TheSecondDoorOnALineFailsWithoutTouchingIt) {
  ASSERT_TRUE(fs::exists(skampPath()));
  Pty caller;
  DoorDirectory firstDir("skamp-first-"), secondDir("skamp-second-");
  writeBoardVisit(firstDir, caller.slavePath());
  writeBoardVisit(secondDir, caller.slavePath());

  SkampProcess first(firstDir.path(), {"SKAMP.CFG"});
  ASSERT_TRUE(waitForText(caller, kPause, 1, 20000)) << "the first door never paused";
  caller.receive(200);  // whatever the first door still had to send
  const std::size_t before = caller.received().size();

  SkampProcess second(secondDir.path(), {"SKAMP.CFG"});
  ASSERT_TRUE(second.waitForExit(20000));
  ASSERT_TRUE(WIFEXITED(second.status()));
  EXPECT_EQ(WEXITSTATUS(second.status()), 1);
  EXPECT_NE(secondDir.read("DPERR.LOG").find("ERROR 68 \r\nat line 120 "), std::string::npos)
      << secondDir.read("DPERR.LOG");
  caller.receive(200);
  EXPECT_EQ(caller.received().substr(before), "") << "the second door wrote to the caller";

  // The first door still has its caller: past every pause to the menu, and out.
  door_programs::MenuWalk walk(caller);
  const auto end = Clock::now() + std::chrono::seconds(20);
  while (!first.waitForExit(0) && Clock::now() < end) walk.step();
  EXPECT_TRUE(walk.chose()) << "the first door never reached the menu";
  ASSERT_TRUE(first.waitForExit(5000));
  EXPECT_TRUE(first.endedNormally());
  EXPECT_FALSE(firstDir.has("DPERR.LOG"));
}

}  // namespace
