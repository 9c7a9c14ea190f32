// Line input: echo and editing, type-ahead, the five-minute time-out and the carrier watch.
#include "door/terminal/input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "door/terminal/output.h"
#include "door/terminal/time_limit.h"
#include "tests/door/door_harness.h"

namespace door {
namespace {

using testing::DoorHarness;
using testing::plainCaller;
using testing::VisitOptions;

TEST(Ask, AnswersTypedAheadAreTakenOnePerPrompt) {
  DoorHarness h;
  h.startCaller(plainCaller());
  h.caller.type("1;Y;N\r");
  EXPECT_EQ(ask(h.s), "1");
  EXPECT_EQ(h.s.term.in.typeAhead, "Y\rN\r");
  h.caller.clearReceived();
  EXPECT_EQ(ask(h.s, "Again? "), "Y");
  EXPECT_EQ(ask(h.s, "Sure? "), "N");
  EXPECT_EQ(h.caller.received(), "Again? Y\r\nSure? N\r\n");
}

TEST(Ask, ALoneSemicolonGivesTwoEmptyAnswers) {
  DoorHarness h;
  h.startCaller();
  h.caller.type(";\r");
  EXPECT_EQ(ask(h.s), "");
  EXPECT_EQ(h.s.term.in.typeAhead, "\r");
  EXPECT_EQ(ask(h.s), "");
  EXPECT_EQ(h.s.term.in.typeAhead, "");
}

struct EditCase {
  const char* name;
  std::string typed;
  std::string answer;
  std::string echoed;
};

class Editing : public ::testing::TestWithParam<EditCase> {};

TEST_P(Editing, EchoAndAnswer) {
  const EditCase c = GetParam();
  DoorHarness h;
  h.startCaller(plainCaller());
  h.caller.type(c.typed);
  h.caller.clearReceived();
  EXPECT_EQ(ask(h.s), c.answer);
  EXPECT_EQ(h.caller.received(), c.echoed);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Editing,
    ::testing::Values(
        // Backspace on an empty line sends nothing.
        EditCase{"BackspaceOnAnEmptyLine",
                 "\x08"
                 "a\r",
                 "a", "a\r\n"},
        // Delete (127), the Backspace key of most terminals today, and 7 erase as backspace
        // does: 7, Backspace, 2 is 2.
        EditCase{"DeleteAndSevenErase", "ab\x7f\x07\r", "", "ab\x08 \x08\x08 \x08\r\n"},
        EditCase{"SevenDeleteTwo",
                 "7\x7f"
                 "2\r",
                 "2",
                 "7\x08 \x08"
                 "2\r\n"},
        // Control characters other than those are ignored without echo.
        EditCase{"OtherControlsIgnored", "a\x1b\x01\nb\r", "ab", "ab\r\n"},
        // Bytes from 128 up are characters of the caller's code page.
        EditCase{"HighBytesAreCharacters", "\x81\xe1\r", "\x81\xe1", "\x81\xe1\r\n"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST(Ask, ALongPasteKeepsTheFirst255CharactersButEchoesAll) {
  DoorHarness h;
  h.startCaller(plainCaller());
  const std::string paste(300, 'x');
  h.caller.type(paste + "\r");
  h.caller.clearReceived();
  EXPECT_EQ(ask(h.s), std::string(255, 'x'));
  EXPECT_EQ(h.caller.received(), paste + "\r\n");
}

TEST(Ask, TheLocalKeyGoesFirstAndArrowsAreIgnored) {
  DoorHarness h;
  h.startCaller();
  h.pressKeys("k\x1b[A");
  h.caller.type("c\r");
  EXPECT_EQ(ask(h.s), "kc");
  EXPECT_EQ(h.s.console->screen.rowText(h.s.console->screen.cursorRow() - 1).substr(0, 2), "kc");
}

TEST(Ask, LocalSessionNeverReadsALine) {
  DoorHarness h;
  h.startLocal();
  h.pressKeys("local\r");
  EXPECT_EQ(ask(h.s), "local");
}

TEST(Ask, FiveIdleMinutesEndTheCall) {
  DoorHarness h;
  h.startCaller(plainCaller());
  h.caller.clearReceived();
  EXPECT_TRUE(h.endsProgram([&] { ask(h.s); }));
  EXPECT_EQ(h.caller.received(), "No input in 5 minutes!  Returning to BBS.\r\n");
  EXPECT_EQ(h.s.line, nullptr);
  EXPECT_GT(h.clock.secondsOfDay(), 10 * 3600 + 300);
}

TEST(Ask, TypingWithoutEnterStillTimesOutOnTheSameLine) {
  DoorHarness h;
  h.startCaller(plainCaller());
  h.caller.type("abc");
  h.caller.clearReceived();
  EXPECT_TRUE(h.endsProgram([&] { ask(h.s); }));
  EXPECT_EQ(h.caller.received(), "abcNo input in 5 minutes!  Returning to BBS.");
}

// A clock whose waits end early, after at most 100 seconds each, as a hang-up signal or a byte
// the door ignores cuts them short; the wall clock is set by wallStep as the first wait begins.
// A line still waiting after a quarter of an hour gives up by throwing StillWaiting.
struct StillWaiting {};

class WallClockSetDuringAWait : public platform::ManualClock {
 public:
  WallClockSetDuringAWait(platform::WallTime start, double wallStep)
      : ManualClock(start), wallStep_(wallStep) {}
  void advance(double seconds) override {
    if (!stepped_) stepWall(wallStep_);
    stepped_ = true;
    ManualClock::advance(std::min(seconds, 100.0));
    if (monotonic() > 900) throw StillWaiting{};
  }

 private:
  double wallStep_;
  bool stepped_ = false;
};

struct IdleCase {
  const char* name;
  platform::WallTime start;
  double wallStep;  // back when negative
};

class IdleTimeOutWhateverTheWallClock : public ::testing::TestWithParam<IdleCase> {};

// Five minutes are 300 seconds of the visit: the line times out in the second after them, not
// before and not later, whatever the wall clock shows meanwhile.
TEST_P(IdleTimeOutWhateverTheWallClock, EndsTheCallOnTime) {
  const IdleCase& c = GetParam();
  DoorHarness h(c.start);
  WallClockSetDuringAWait clock(c.start, c.wallStep);
  h.s.clock = &clock;
  h.startCaller(plainCaller());
  h.caller.clearReceived();
  const double start = clock.monotonic();
  bool ended = false;
  try {
    ended = h.endsProgram([&] { ask(h.s); });
  } catch (const StillWaiting&) {
    ADD_FAILURE() << "no time-out after " << clock.monotonic() - start << " seconds";
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(h.caller.received(), "No input in 5 minutes!  Returning to BBS.\r\n");
  EXPECT_GT(clock.monotonic() - start, 300);
  EXPECT_LE(clock.monotonic() - start, 301);
  EXPECT_EQ(h.s.line, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IdleTimeOutWhateverTheWallClock,
    ::testing::Values(IdleCase{"OrdinaryDay", {1991, 3, 14, 10, 0, 0, 0}, 0},
                      IdleCase{"AcrossMidnight", {1991, 3, 14, 23, 57, 0, 0}, 0},
                      IdleCase{"LastSecondBeforeMidnight", {1991, 3, 14, 23, 59, 59, 0.5}, 0},
                      IdleCase{"SetBackAnHour", {1991, 10, 27, 2, 30, 0, 0}, -3600},
                      IdleCase{"SetOnAnHour", {1991, 3, 31, 1, 30, 0, 0}, 3600},
                      IdleCase{"SetBackOverMidnight", {1991, 3, 14, 0, 2, 0, 0}, -600},
                      IdleCase{"SetOnOverMidnight", {1991, 3, 14, 23, 58, 0, 0}, 600}),
    [](const ::testing::TestParamInfo<IdleCase>& info) { return std::string(info.param.name); });

TEST(CheckCarrier, HangUpShowsTheMessageLocallyAndEnds) {
  DoorHarness h;
  h.startCaller();
  h.caller.hangUp();
  EXPECT_TRUE(h.endsProgram([&] { ask(h.s); }));
  // floor((51 - 10) / 2) = 20
  EXPECT_EQ(h.s.console->screen.rowText(5).substr(19, 41),
            "Carrier Dropped - Returning to The Quarry");
  EXPECT_EQ(h.s.console->screen.cell(5, 20).fg, 12);
  EXPECT_EQ(h.s.line, nullptr);
}

TEST(CheckCarrier, ALongBoardNameStartsAtColumnOne) {
  DoorHarness h;
  VisitOptions o;
  o.bbsName = std::string(60, 'B');
  h.startCaller(o);
  h.caller.hangUp();
  EXPECT_TRUE(h.endsProgram([&] { checkCarrier(h.s); }));
  EXPECT_EQ(h.s.console->screen.rowText(5).substr(0, 31), "Carrier Dropped - Returning to ");
}

}  // namespace
}  // namespace door
