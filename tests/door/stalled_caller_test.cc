// A caller who stops reading: the line fills, the first write that cannot go out within the
// stall limit is error 57, and the error trap and the exit after it write only to the local
// console, so the door ends after one stall instead of one more for each message. The stall
// limit is cut to a fifth of a second for the test.
#include <gtest/gtest.h>

#include <string>

#include "door/foundation/session.h"
#include "tests/door/door_harness.h"

namespace door {
namespace {

using testing::DoorHarness;
using testing::screenRow;

// The first row of the local screen that holds text, or 0.
int rowWith(const DoorSession& s, const std::string& text) {
  for (int row = 1; row <= 25; ++row)
    if (screenRow(s, row).find(text) != std::string::npos) return row;
  return 0;
}

TEST(StalledCaller, OneStallIsError57AndTheTrapStillTellsTheSysop) {
  DoorHarness h;
  h.writeVisitFiles();
  // The caller never reads: the line is full before the door opens it.
  h.caller.fake().stopReading();
  const auto open = h.s.openLine;
  h.s.openLine = [open](const std::string& openText) {
    auto line = open(openText);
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

  // The caller, reading at last, finds none of the trap's messages.
  h.caller.fake().resumeReading();
  const std::string got = h.caller.received();
  EXPECT_EQ(got.find("Please notify"), std::string::npos);
  EXPECT_EQ(got.find("Closing Door"), std::string::npos);
}

}  // namespace
}  // namespace door
