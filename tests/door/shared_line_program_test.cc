// Two doors given one line: a node whose drop file still names another node's port. The built
// SKAMP that comes second must fail at once (error 68 at the line's opening, exit status 1)
// without a byte to the first door's caller, who plays on undisturbed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "common/door_config.h"
#include "platform/files.h"
#include "tests/support/door_directory.h"
#include "tests/support/pty.h"
#include "tests/support/received.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test_support::DoorDirectory;
using test_support::occurrences;
using test_support::Pty;
using test_support::skampPath;
using test_support::SkampProcess;

// A door directory for a caller on the device.
void writeVisit(const DoorDirectory& dir, const std::string& device) {
  dir.write("SKAMP.CFG", common::doorConfigText(test_support::boardConfig("DOOR.SYS")));
  dir.write("DOOR.SYS", platform::crlfLines(test_support::doorSysLines(device, "Ann Caller")));
}

// Waits until the caller has received text count times; false after timeoutMs.
bool waitForText(Pty& caller, const std::string& text, int count, int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (occurrences(caller.received(), text) < count) {
    if (Clock::now() >= end) return false;
    caller.receive(50);
  }
  return true;
}

TEST(SharedLineProgram, TheSecondDoorOnALineFailsWithoutTouchingIt) {
  ASSERT_TRUE(fs::exists(skampPath()));
  Pty caller;
  DoorDirectory firstDir("skamp-first-"), secondDir("skamp-second-");
  writeVisit(firstDir, caller.slavePath());
  writeVisit(secondDir, caller.slavePath());

  SkampProcess first(firstDir.path(), {"SKAMP.CFG"});
  const std::string pause = "] to continue...";
  ASSERT_TRUE(waitForText(caller, pause, 1, 20000)) << "the first door never paused";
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
  int enters = 0;
  bool quit = false;
  const auto end = Clock::now() + std::chrono::seconds(20);
  while (!first.waitForExit(0) && Clock::now() < end) {
    caller.receive(50);
    const std::string& got = caller.received();
    if (occurrences(got, pause) > enters) {
      ++enters;
      caller.type("\r");
    }
    if (!quit && got.find("Enter your selection ==> ") != std::string::npos) {
      quit = true;
      caller.type("4\rY\r");
    }
  }
  EXPECT_TRUE(quit) << "the first door never reached the menu";
  ASSERT_TRUE(first.waitForExit(5000));
  EXPECT_TRUE(first.endedNormally());
  EXPECT_FALSE(firstDir.has("DPERR.LOG"));
}

}  // namespace
