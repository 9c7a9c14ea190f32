// The caller's time: the status line's minutes, the warnings of the last three minutes and the
// time-limit exit, with the clock moved by hand, across midnight and changes of the wall clock.
#include "door/terminal/time_limit.h"

#include <gtest/gtest.h>

#include <string>

#include "door/terminal/output.h"
#include "tests/door/door_harness.h"

namespace door {
namespace {

using testing::DoorHarness;
using testing::plainCaller;
using testing::VisitOptions;

std::string statusMinutes(DoorHarness& h) {
  return h.s.console->screen.rowText(24).substr(75, 5);
}

void sendText(DoorHarness& h, const std::string& text) {
  sendLine(h.s, text);
}

// Budgets too short for the countdown: the warning or the end comes at the first line.
TEST(TimeLimit, AShortBudgetWarnsOrEndsAtTheFirstLine) {
  struct Case {
    int minutes;
    std::string firstLine;  // what the caller gets for the line "hi"
    bool endsAtFirstLine;
    int endsSecondsLater;  // -1: not looked at
  };
  const Case cases[] = {
      {2, "hi\r\n** You have 1 minutes remaining! **\n\ahi\r\n", false, -1},
      // No warning, and the end after the start second.
      {1, "hi\r\n", false, 1},
      {0, "hi\r\nTIME LIMIT EXCEEDED!\r", true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minutes);
    DoorHarness h;
    h.startCaller(plainCaller(c.minutes));
    h.caller.clearReceived();
    EXPECT_EQ(h.endsProgram([&] { sendText(h, "hi"); }), c.endsAtFirstLine);
    EXPECT_EQ(h.caller.received(), c.firstLine);
    if (c.endsSecondsLater < 0) continue;
    h.clock.advance(c.endsSecondsLater);
    EXPECT_TRUE(h.endsProgram([&] { sendText(h, "bye"); }));
  }
}

TEST(TimeLimit, LocalSessionShows998) {
  DoorHarness h;
  h.startLocal();
  sendText(h, "");
  EXPECT_EQ(statusMinutes(h), " 998 ");
  EXPECT_EQ(h.s.console->screen.cell(24, 77).fg, 1);
  EXPECT_EQ(h.s.console->screen.cell(24, 77).bg, 15);
}

// The wall clock when the visit starts, and how far it is set after the first line (back when
// negative), as the sysop, NTP or the end of daylight saving sets it.
struct WallClockCase {
  const char* name;
  platform::WallTime start;
  double wallStep;
};

class TimeLimitWhateverTheWallClock : public ::testing::TestWithParam<WallClockCase> {};

// Ten minutes are 540 seconds of the visit, counted, warned of and ended the same way whatever
// the wall clock shows meanwhile.
TEST_P(TimeLimitWhateverTheWallClock, TenMinutesCountDownWarnAndEndOnTime) {
  const WallClockCase& c = GetParam();
  DoorHarness h(c.start);
  h.startCaller(plainCaller(10));
  EXPECT_EQ(h.s.sessionEnd - h.s.sessionStart, 540);
  sendText(h, "one");
  EXPECT_EQ(statusMinutes(h), " 9   ");
  h.clock.stepWall(c.wallStep);
  h.caller.clearReceived();
  sendText(h, "set");
  EXPECT_EQ(h.caller.received(), "set\r\n");
  EXPECT_EQ(statusMinutes(h), " 9   ");

  h.clock.advance(361);  // 179 seconds left
  h.caller.clearReceived();
  sendText(h, "two");
  EXPECT_EQ(h.caller.received(), "two\r\n** You have 2 minutes remaining! **\n\atwo\r\n");
  EXPECT_EQ(statusMinutes(h), " 2   ");
  h.caller.clearReceived();
  sendText(h, "again");
  EXPECT_EQ(h.caller.received(), "again\r\n") << "no second warning for the same figure";
  for (int expected : {1, 0}) {
    h.clock.advance(60);
    h.caller.clearReceived();
    sendText(h, "x");
    EXPECT_EQ(h.caller.received(),
              "x\r\n** You have " + std::to_string(expected) + " minutes remaining! **\n\ax\r\n");
  }
  h.clock.advance(59);  // second 540: the last of the budget
  h.caller.clearReceived();
  EXPECT_FALSE(h.endsProgram([&] { sendText(h, "last"); }));
  EXPECT_EQ(h.caller.received(), "last\r\n");
  EXPECT_EQ(statusMinutes(h), " 0   ");

  h.clock.advance(1);
  h.caller.clearReceived();
  EXPECT_TRUE(h.endsProgram([&] { sendText(h, "late"); }));
  EXPECT_EQ(h.caller.received(), "late\r\nTIME LIMIT EXCEEDED!\r");
  EXPECT_EQ(h.s.line, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TimeLimitWhateverTheWallClock,
    ::testing::Values(WallClockCase{"OrdinaryDay", {1991, 3, 14, 10, 0, 0, 0}, 0},
                      // midnight falls between the warnings
                      WallClockCase{"AcrossMidnight", {1991, 3, 14, 23, 57, 0, 0}, 0},
                      WallClockCase{"SetBackAnHour", {1991, 10, 27, 2, 30, 0, 0}, -3600},
                      WallClockCase{"SetOnAnHour", {1991, 3, 31, 1, 30, 0, 0}, 3600},
                      WallClockCase{"SetBackOverMidnight", {1991, 3, 14, 0, 2, 0, 0}, -600},
                      WallClockCase{"SetOnOverMidnight", {1991, 3, 14, 23, 55, 0, 0}, 600},
                      WallClockCase{"SetOnADay", {1991, 3, 14, 10, 0, 0, 0}, 86400}),
    [](const ::testing::TestParamInfo<WallClockCase>& info) {
      return std::string(info.param.name);
    });

TEST(StatusLine, DrawnOnlyWhenTheFigureChanges) {
  DoorHarness h;
  VisitOptions o;
  o.minutes = 30;
  h.startCaller(o);
  sendText(h, "a");
  platform::Screen& screen = h.s.console->screen;
  screen.moveCursor(24, 77);
  screen.write("X");
  screen.moveCursor(5, 1);
  sendText(h, "b");
  EXPECT_EQ(screen.cell(24, 77).ch, 'X');
  h.clock.advance(60);
  sendText(h, "c");
  EXPECT_EQ(statusMinutes(h), " 28  ");
}

}  // namespace
}  // namespace door
