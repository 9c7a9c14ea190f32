// A caller who stops reading: the line fills, the first write that cannot go out within the
// stall limit is error 57, and the error trap and the exit after it write only to the local
// console, so the door ends after one stall instead of one more for each message. The stall
// limit is cut to a fifth of a second for the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>

#include "door/session.h"
#include "tests/door/door_harness.h"
#include "tests/support/pty.h"

namespace door {
namespace {

using testing::DoorHarness;
using testing::screenRow;

// Fills the pseudo-terminal's buffers from the slave side until they take no more. The kernel
// moves bytes on between its buffers behind the writer's back, so a full line is one that has
// taken nothing for a while; and the slave must already be raw, since output processing holds
// back less than a raw line does.
void fillUp(const test_support::Pty& pty) {
  const int fd = open(pty.slavePath().c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string block(4096, 'f');
  for (int idle = 0; idle < 5;) {
    if (write(fd, block.data(), block.size()) > 0) {
      idle = 0;
      continue;
    }
    ++idle;
    poll(nullptr, 0, 20);
  }
  close(fd);
}

// The first row of the local screen that holds text, or 0.
int rowWith(const DoorSession& s, const std::string& text) {
  for (int row = 1; row <= 25; ++row)
    if (screenRow(s, row).find(text) != std::string::npos) return row;
  return 0;
}

TEST(StalledCaller, OneStallIsError57AndTheTrapStillTellsTheSysop) {
  DoorHarness h;
  h.writeVisitFiles();
  // The drop file names a line whose caller never reads, full before the door opens it.
  test_support::Pty silent{test_support::Pty::Slave::HeldRaw};  // raw, as the door will set it
  std::string dropFile = h.readFile("DOOR.SYS");
  const std::string harnessLine = h.caller.devicePath() + ":";
  ASSERT_EQ(dropFile.find(harnessLine), 0u);
  dropFile.replace(0, harnessLine.size(), silent.slavePath() + ":");
  h.writeFile("DOOR.SYS", dropFile);
  ASSERT_NO_FATAL_FAILURE(fillUp(silent));
  h.s.openLine = [](const std::string& openText) {
    auto line = platform::openCallerLine(openText);
    line->setWriteStallLimit(200);
    return line;
  };

  h.runProgram();

  EXPECT_NE(h.readFile("DPERR.LOG").find("ERROR 57 \r\nat line 130 "), std::string::npos)
      << h.readFile("DPERR.LOG");
  EXPECT_EQ(h.s.line, nullptr);
  // A second stall inside the trap would have cut its messages short after the first.
  const int message = rowWith(h.s, "Comm Port I/O Error");
  ASSERT_GT(message, 0);
  EXPECT_EQ(rowWith(h.s, "Please notify SYSOP: Pgm failure in ScamperQuarryChaser!"), message + 1);
  EXPECT_GT(rowWith(h.s, "Closing Door and Returning to your BBS -- Please Wait"), message);

  // The caller, reading at last, finds only what the test put there and the door's first bytes.
  const std::string got = test_support::readUpTo(silent.master(), 1 << 20, 200);
  EXPECT_EQ(got.find("Please notify"), std::string::npos);
  EXPECT_EQ(got.find("Closing Door"), std::string::npos);
}

}  // namespace
}  // namespace door
