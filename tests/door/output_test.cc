// The writer, colours and positioning: the exact bytes a caller receives, the
// local screen, and the paging of long listings.
#include "door/terminal/output.h"

#include <gtest/gtest.h>

#include <string>

#include "door/terminal/colour.h"
#include "door/terminal/input.h"
#include "tests/door/door_harness.h"
#include "tests/support/received.h"

namespace door {
namespace {

using test_support::occurrences;
using testing::DoorHarness;
using testing::plainCaller;
using testing::VisitOptions;

const std::string ESC = "\x1b";

// A listing of count lines, each "line", through the paging.
void sendLines(DoorSession& s, int count) {
  // Each line goes through sendLine, so each one counts toward the next pause.
  for (int i = 0; i < count; ++i) sendLine(s, "line");
}

TEST(SendLine, WritesPendingSequenceTextAndLineEndToBothScreens) {
  DoorHarness h;
  h.startCaller();
  h.caller.clearReceived();
  h.s.term.out.sequence = ESC + "[5;5H";
  sendLine(h.s, "Hello");
  EXPECT_EQ(h.caller.received(), ESC + "[5;5HHello\r\n");
  // After the line end nothing is held or pending, and that one line sets the page count to 1.
  EXPECT_TRUE(h.s.term.out.held.empty());
  EXPECT_TRUE(h.s.term.out.sequence.empty());
  EXPECT_FALSE(h.s.term.out.stayOnLine);
  EXPECT_EQ(h.s.term.out.linesOnPage, 1);
}

// With empty text and a pending sequence, sendText sends only the sequence; the local cursor stays
// put and no line is counted, because no line end was written.
TEST(SendLine, StayingOnTheLineWithNoTextSendsOnlyThePendingSequence) {
  DoorHarness h;
  h.startCaller();
  h.caller.clearReceived();
  const auto row = h.s.console->screen.cursorRow();
  const auto col = h.s.console->screen.cursorCol();
  h.s.term.out.sequence = ESC + "[1;1H";
  sendText(h.s, "");
  EXPECT_EQ(h.caller.received(), ESC + "[1;1H");
  EXPECT_EQ(h.s.console->screen.cursorRow(), row);
  EXPECT_EQ(h.s.console->screen.cursorCol(), col);
  EXPECT_EQ(h.s.term.out.linesOnPage, 0);
}

// screenLength is the text given in the drop file, and prompts is how many More prompts a listing
// of lines lines must raise.
struct PagingCase {
  std::string screenLength;
  int lines;
  int prompts;
};

class RemotePaging : public ::testing::TestWithParam<PagingCase> {};

// A prompt comes after every screenLength - 2 line ends: length 24 gives one prompt at 22 lines,
// none at 21 and two at 44. Lengths 2, 1, 0 and blank never pause.
TEST_P(RemotePaging, MorePromptAfterScreenLengthLessTwoLines) {
  const PagingCase c = GetParam();
  DoorHarness h;
  VisitOptions o;
  o.screenLength = c.screenLength;
  h.startCaller(o);
  // Sixty Enters are enough to answer every prompt any of the cases can raise.
  h.caller.type(std::string(60, '\r'));
  sendLines(h.s, c.lines);
  EXPECT_EQ(occurrences(h.caller.received(), "More: ("), c.prompts);
}

INSTANTIATE_TEST_SUITE_P(Lengths, RemotePaging,
                         ::testing::Values(PagingCase{"24", 22, 1}, PagingCase{"24", 21, 0},
                                           PagingCase{"24", 44, 2}, PagingCase{"2", 30, 0},
                                           PagingCase{"1", 30, 0}, PagingCase{"0", 30, 0},
                                           PagingCase{"", 30, 0}),
                         [](const ::testing::TestParamInfo<PagingCase>& info) {
                           // Builds names such as Length24Lines22 or LengthBlankLines30, because
                           // test names may hold only letters, digits and underscores.
                           const PagingCase& c = info.param;
                           std::string name = "Length";
                           name += c.screenLength.empty() ? "Blank" : c.screenLength;
                           name += "Lines";
                           name += std::to_string(c.lines);
                           return name;
                         });

// With three lines the count reaches its target after every line. The answer's own line end
// would reach it too; it must not start a pause inside the pause, or the caller could never
// get past it.
TEST(RemotePaging, ThreeLineScreenPausesAfterEveryLine) {
  DoorHarness h;
  VisitOptions o;
  o.screenLength = "3";
  h.startCaller(o);
  h.caller.type("\r\rn\r");
  sendLines(h.s, 5);
  EXPECT_EQ(occurrences(h.caller.received(), "More: ("), 3);
  EXPECT_TRUE(h.s.term.out.nonStop);
}

TEST(LocalPaging, MorePromptAfterEvery21LineEnds) {
  DoorHarness h;
  h.startLocal();
  // The local keys go straight into typeAhead; of these three Enters, the 42 lines should use only
  // two.
  h.s.term.in.typeAhead = "\r\r\r";
  sendLines(h.s, 42);
  EXPECT_EQ(h.s.term.in.typeAhead, "\r");  // two prompts took an Enter each
}

TEST(MorePrompt, TheExactPromptForAColourCaller) {
  DoorHarness h;
  h.startCaller();
  h.caller.type("\r");
  h.caller.clearReceived();
  morePrompt(h.s);
  // w and g are the bright white and light green sequences; the final line end is the echo of the
  // empty answer.
  const std::string w = ESC + "[1;37;40m", g = ESC + "[1;32;40m";
  EXPECT_EQ(h.caller.received(), "\r\n" + w + "More: (" + g + "Enter" + w + ") or (" + g + "C" + w +
                                     ")ontinue, or (" + g + "N" + w + ")onstop? " + "\r\n");
}

struct AnswerCase {
  std::string typed;
  int prompts;
  bool nonStop;
};

class MoreAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(MoreAnswers, OnlyTheLastCharacterCounts) {
  const AnswerCase c = GetParam();
  DoorHarness h;
  h.startCaller();
  h.caller.type(c.typed);
  // A count of 7 is set first, so the test shows the prompt clears it whatever is answered.
  h.s.term.out.linesOnPage = 7;
  morePrompt(h.s);
  EXPECT_EQ(occurrences(h.caller.received(), "More: ("), c.prompts);
  EXPECT_EQ(h.s.term.out.nonStop, c.nonStop);
  EXPECT_EQ(h.s.term.out.linesOnPage, 0);
}

// Only the last character decides: Enter alone or a final C or c goes on, a final n or N turns on
// non-stop, and anything else asks again, so x, yes and no each cost one more prompt.
INSTANTIATE_TEST_SUITE_P(Answers, MoreAnswers,
                         ::testing::Values(AnswerCase{"\r", 1, false},
                                           AnswerCase{"abc\r", 1, false},
                                           AnswerCase{"n\r", 1, true},
                                           AnswerCase{"x\rC\r", 2, false},
                                           AnswerCase{"yes\rno\rN\r", 3, true}),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) {
                           std::string name;  // what was typed, each Enter spelt out
                           for (char ch : info.param.typed) {
                             if (ch == '\r')
                               name += "Enter";
                             else
                               name += ch;
                           }
                           return name;
                         });

// With non-stop already on, the prompt sends nothing and only clears the count.
TEST(MorePrompt, NonStopOnlyResetsTheCount) {
  DoorHarness h;
  h.startCaller();
  h.caller.clearReceived();
  h.s.term.out.nonStop = true;
  h.s.term.out.linesOnPage = 9;
  morePrompt(h.s);
  EXPECT_EQ(h.s.term.out.linesOnPage, 0);
  EXPECT_EQ(h.caller.received(), "");
}

TEST(PressEnter, PromptThenTheLine) {
  DoorHarness h;
  h.startCaller(plainCaller());
  // The answer to the pause is typed before the pause runs, so it is taken from what the caller
  // already sent.
  h.caller.type("ok\r");
  h.caller.clearReceived();
  pressEnter(h.s);
  EXPECT_EQ(h.caller.received(), "Press [ENTER] to continue...ok\r\n");
  h.caller.type("next\r");
  EXPECT_EQ(ask(h.s), "next") << "the answer to the pause is not the next one";
}

struct PositionCase {
  bool colour;
  PrefixKind kind;
  std::string expected;
};

class Positioning : public ::testing::TestWithParam<PositionCase> {};

// In every case the local cursor moves to row 11, column 1, and only the bytes sent differ: a
// plain caller gets the Ansi kind without its escape, while the Escape kind always keeps it.
TEST_P(Positioning, PrefixByModeAndKind) {
  const PositionCase c = GetParam();
  DoorHarness h;
  VisitOptions o;
  o.colour = c.colour;
  h.startCaller(o);
  h.caller.clearReceived();
  positionCursor(h.s, 11, 1, c.kind);
  EXPECT_EQ(h.caller.received(), c.expected);
  EXPECT_EQ(h.s.console->screen.cursorRow(), 11);
  EXPECT_EQ(h.s.console->screen.cursorCol(), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Positioning,
                         ::testing::Values(PositionCase{true, PrefixKind::Ansi, ESC + "[11;1H"},
                                           PositionCase{false, PrefixKind::Ansi, "[11;1H"},
                                           PositionCase{false, PrefixKind::Escape, ESC + "[11;1H"},
                                           PositionCase{true, PrefixKind::Escape, ESC + "[11;1H"}),
                         [](const ::testing::TestParamInfo<PositionCase>& info) {
                           std::string name = info.param.colour ? "Colour" : "Plain";
                           name += info.param.kind == PrefixKind::Ansi ? "Ansi" : "Escape";
                           return name;
                         });

// Every colour: its local pair and the sequence a colour caller receives ahead of the text.
TEST(Colours, LocalPairAndSequence) {
  // fg and bg are the local screen's colour numbers; sequence is what a colour caller receives
  // after the escape character.
  struct Case {
    Colour colour;
    int fg, bg;
    const char* sequence;
  };
  const Case cases[] = {
      {Colour::Blue, 1, 0, "[0;34;40m"},
      {Colour::Green, 2, 0, "[0;32;40m"},
      {Colour::Cyan, 3, 0, "[0;36;40m"},
      {Colour::Red, 4, 0, "[0;31;40m"},
      {Colour::Magenta, 5, 0, "[0;35;40m"},
      {Colour::Brown, 6, 0, "[0;33;40m"},
      {Colour::White, 7, 0, "[0;37;40m"},
      {Colour::Grey, 8, 0, "[1;30;40m"},
      {Colour::LightBlue, 9, 0, "[1;34;40m"},
      {Colour::LightGreen, 10, 0, "[1;32;40m"},
      {Colour::LightCyan, 11, 0, "[1;36;40m"},
      {Colour::LightRed, 12, 0, "[1;31;40m"},
      {Colour::LightMagenta, 13, 0, "[1;35;40m"},
      {Colour::Yellow, 14, 0, "[1;33;40m"},
      {Colour::BrightWhite, 15, 0, "[1;37;40m"},
      {Colour::RedOnWhite, 4, 7, "[0;31;47m"},
      {Colour::BlackOnWhite, 0, 7, "[0;30;47m"},
      {Colour::RedOnCyan, 4, 3, "[0;31;46m"},
      {Colour::GreenOnCyan, 2, 3, "[0;32;46m"},
      {Colour::BlueOnCyan, 1, 3, "[0;34;46m"},
      {Colour::YellowOnCyan, 14, 3, "[1;33;46m"},
      {Colour::GreyOnCyan, 8, 3, "[1;40;46m"},
      {Colour::GreyOnBlue, 8, 1, "[1;40;34m"},
      {Colour::GreyOnGreen, 8, 2, "[1;40;32m"},
      {Colour::BlinkRed, 20, 0, "[5;31;40m"},
      {Colour::BlinkGreen, 18, 0, "[5;32;40m"},
      {Colour::GreyOnWhite, 8, 7, "[1;30;47m"},
      {Colour::GreyOnRed, 8, 4, "[1;40;41m"},
      {Colour::BrownOnCyan, 6, 3, "[0;33;46m"},
      {Colour::BrownOnWhite, 6, 7, "[0;33;47m"},
      {Colour::BrightWhiteOnBrown, 15, 6, "[1;37;43m"},
      {Colour::BlueOnWhite, 1, 7, "[0;34;47m"},
  };
  // One session serves every case, and the cursor returns to row 5, column 1 before each print, so
  // the same cell is checked each time.
  DoorHarness h;
  h.startCaller();
  for (const auto& c : cases) {
    h.caller.clearReceived();
    h.s.console->screen.moveCursor(5, 1);
    print(h.s, "x", c.colour);
    EXPECT_EQ(h.caller.received(), ESC + c.sequence + "x") << c.sequence;
    EXPECT_EQ(h.s.console->screen.cell(5, 1).fg, c.fg) << c.sequence;
    EXPECT_EQ(h.s.console->screen.cell(5, 1).bg, c.bg) << c.sequence;
    // After each print, nothing is left held.
    EXPECT_TRUE(h.s.term.out.held.empty());
  }
}

TEST(Colours, PlainCallerGetsOnlyTheText) {
  DoorHarness h;
  h.startCaller(plainCaller());
  h.caller.clearReceived();
  print(h.s, "plain", Colour::LightGreen);
  setColour(h.s, Colour::Red);  // only selects the colour: nothing at all for a plain caller
  EXPECT_EQ(h.caller.received(), "plain");
  // The local screen still takes the last colour selected, even though the caller got no sequence.
  EXPECT_EQ(h.s.console->screen.foreground(), 4);
}

TEST(Colours, EmptyTextStillSendsTheSequenceAndCountsNoLine) {
  DoorHarness h;
  h.startCaller();
  h.caller.clearReceived();
  // setColour on its own sends the sequence with empty text, so no line end is written and no line
  // is counted.
  setColour(h.s, Colour::Yellow);
  EXPECT_EQ(h.caller.received(), ESC + "[1;33;40m");
  EXPECT_EQ(h.s.term.out.linesOnPage, 0);
}

TEST(Colours, LocalSessionWritesNothingToALine) {
  DoorHarness h;
  h.startLocal();
  h.s.console->screen.moveCursor(3, 1);
  // A local session has no line, so the text and its colour reach only the local screen.
  print(h.s, "local", Colour::LightRed);
  EXPECT_EQ(h.s.console->screen.rowText(3).substr(0, 5), "local");
  EXPECT_EQ(h.s.console->screen.cell(3, 1).fg, 12);
  EXPECT_EQ(h.s.line, nullptr);
}

TEST(RingBell, BellAheadOfTheLineEndForTheCallerOnly) {
  DoorHarness h;
  h.startCaller();
  h.caller.clearReceived();
  // The local bell count is taken first, so the test can show that the bell rang only for the
  // caller.
  const int bells = h.s.console->screen.bellCount();
  ringBell(h.s);
  // The bell goes out followed by a line end.
  EXPECT_EQ(h.caller.received(), "\a\r\n");
  EXPECT_EQ(h.s.console->screen.bellCount(), bells);
}

}  // namespace
}  // namespace door
