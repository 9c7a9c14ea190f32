// The main menu as the caller meets it: the exact bytes of the menu and the quit confirmation,
// the bell and redraw after a wrong answer, and the answers typed ahead on one line.
#include "door/screens/menu.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/door/door_harness.h"
#include "tests/support/received.h"

namespace door {
namespace {

using test_support::occurrences;
using testing::DoorHarness;
using testing::screenRow;

const std::string kEsc = "\x1b";
const std::string kRule(31, '\xCD');
const std::string kMargin(25, ' ');
const char* const kEntries[] = {
    " 1.  Play ScamperQuarryChaser! ",
    " 2.  View Scores               ",
    " 3.  Read Instructions         ",
    " 4.  Return to BBS             ",
};
const std::string kPrompt = "Enter your selection ==> ";
const std::string kQuestion = "Do you really want to quit ";

// The colour sequences a caller receives; empty for a plain caller.
struct Palette {
  std::string yellow, lightBlue, brightWhite, lightGreen, lightRed;
};
const Palette kColour{kEsc + "[1;33;40m", kEsc + "[1;34;40m", kEsc + "[1;37;40m",
                      kEsc + "[1;32;40m", kEsc + "[1;31;40m"};
const Palette kPlain{};

std::string clearedScreen(const Palette& p) {
  return "\x0c\r\n" + p.yellow + std::string(79, ' ') + "\r\n";
}

std::string menuBytes(const Palette& p) {
  std::string bytes =
      clearedScreen(p) + kEsc + "[8;26H" + p.lightBlue + "\xC9" + kRule + "\xBB\r\n";
  for (const char* entry : kEntries)
    bytes += p.lightBlue + kMargin + "\xBA" + p.brightWhite + entry + p.lightBlue + "\xBA\r\n";
  bytes += kMargin + "\xC8" + kRule + "\xBC\r\n\r\n\r\n";
  return bytes + p.brightWhite + std::string(26, ' ') + kPrompt + p.lightGreen;
}

std::string confirmationBytes(const Palette& p) {
  return clearedScreen(p) + kEsc + "[12;20H" + p.lightBlue + kQuestion + p.brightWhite + "<Y/N>? " +
         p.lightGreen;
}

std::string goodbyeBytes(const Palette& p) {
  return "\r\n" + p.brightWhite + "\xAE " + p.lightBlue + "Closing Door and Returning to " +
         p.lightRed + "BBS" + p.lightBlue + " ...." + p.brightWhite + " \xAF\r\n";
}

// A caller whose drop file asks for colour or plain text.
testing::VisitOptions callerWith(bool colour) {
  testing::VisitOptions options;
  options.colour = colour;
  return options;
}

// A caller at the menu with the whole script typed before the menu runs; returns what the
// caller received until the menu ended the program.
std::string visitMenu(DoorHarness& h, const std::string& script, bool colour = true) {
  h.writeFile("SKAMP.TXT", "How to play.\r\nCatch the other piece.\r\n");
  h.startCaller(callerWith(colour));
  h.caller.clearReceived();
  h.caller.type(script);
  EXPECT_TRUE(h.endsProgram([&] { runMainMenu(h.s); }));
  return h.caller.received();
}

TEST(MainMenu, ColourCallerQuits) {
  DoorHarness h;
  EXPECT_EQ(visitMenu(h, "4\ry\r"), menuBytes(kColour) + "4\r\n" + confirmationBytes(kColour) +
                                        "y\r\n" + goodbyeBytes(kColour));
  EXPECT_EQ(h.s.line, nullptr);
}

// A plain caller gets no colour, but the menu's two positions still carry the escape character.
TEST(MainMenu, PlainCallerQuits) {
  DoorHarness h;
  EXPECT_EQ(visitMenu(h, "4\rY\r", false), menuBytes(kPlain) + "4\r\n" + confirmationBytes(kPlain) +
                                               "Y\r\n" + goodbyeBytes(kPlain));
}

// Choices are compared exactly as typed: anything else rings the bell and redraws the menu.
TEST(MainMenu, AWrongChoiceRingsTheBellAndRedraws) {
  for (const std::string answer : {"", "5", "x", "1 ", " 1", "01", "44"}) {
    SCOPED_TRACE("answer \"" + answer + "\"");
    DoorHarness h;
    const std::string received = visitMenu(h, answer + "\r4\ry\r");
    EXPECT_EQ(occurrences(received, "\x07"), 1);
    EXPECT_EQ(occurrences(received, menuBytes(kColour)), 2);
    EXPECT_NE(received.find(answer + "\r\n\x07\r\n" + menuBytes(kColour)), std::string::npos);
  }
}

TEST(MainMenu, TheConfirmationTakesYOrNInEitherCase) {
  const struct {
    std::string script;
    int menus, confirmations, bells;
  } cases[] = {
      {"4\rn\r4\ry\r", 2, 2, 0}, {"4\rN\r4\rY\r", 2, 2, 0}, {"4\ryes\ry\r", 1, 2, 1},
      {"4\r\ry\r", 1, 2, 1},     {"4;y\r", 1, 1, 0},  // typed ahead: one answer per prompt
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    DoorHarness h;
    const std::string received = visitMenu(h, c.script);
    EXPECT_EQ(occurrences(received, menuBytes(kColour)), c.menus);
    EXPECT_EQ(occurrences(received, confirmationBytes(kColour)), c.confirmations);
    EXPECT_EQ(occurrences(received, "\x07"), c.bells);
    EXPECT_TRUE(received.ends_with(goodbyeBytes(kColour)));
  }
}

TEST(MainMenu, TypedAheadAnswerIsEchoedAtTheConfirmation) {
  DoorHarness h;
  EXPECT_EQ(visitMenu(h, "4;y\r"), menuBytes(kColour) + "4;y\r\n" + confirmationBytes(kColour) +
                                       "y\r\n" + goodbyeBytes(kColour));
}

// The score list and the instructions come back to a fully redrawn menu.
TEST(MainMenu, ScoresAndInstructionsReturnToTheMenu) {
  for (const std::string choice : {"2", "3"}) {
    SCOPED_TRACE(choice);
    DoorHarness h;
    const std::string received = visitMenu(h, choice + "\r\r4\ry\r");
    EXPECT_EQ(occurrences(received, menuBytes(kColour)), 2);
    EXPECT_EQ(occurrences(received, "\x07"), 0);
    EXPECT_TRUE(received.ends_with(goodbyeBytes(kColour)));
  }
}

// Nothing typed: the local screen holds the menu when the input time-out ends the call.
TEST(MainMenu, LocalScreenCells) {
  DoorHarness h;
  visitMenu(h, "");
  const platform::Screen& screen = h.s.console->screen;
  EXPECT_EQ(screenRow(h.s, 8), kMargin + "\xC9" + kRule + "\xBB" + std::string(22, ' '));
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(screenRow(h.s, 9 + i),
              kMargin + "\xBA" + kEntries[i] + "\xBA" + std::string(22, ' '));
  EXPECT_EQ(screenRow(h.s, 13), kMargin + "\xC8" + kRule + "\xBC" + std::string(22, ' '));
  EXPECT_EQ(screenRow(h.s, 16).substr(0, 51), std::string(26, ' ') + kPrompt);
  EXPECT_EQ(screen.cell(8, 26).fg, 9);
  EXPECT_EQ(screen.cell(9, 26).fg, 9);
  EXPECT_EQ(screen.cell(9, 27).fg, 15);
  EXPECT_EQ(screen.cell(9, 58).fg, 9);
  EXPECT_EQ(screen.cell(13, 26).fg, 9);  // sent plain, in the light blue still in force
  EXPECT_EQ(screen.cell(16, 27).fg, 15);
  EXPECT_NE(screenRow(h.s, 24).find("ScamperQuarryChaser! Version 2.1"), std::string::npos);
  EXPECT_EQ(screenRow(h.s, 25).substr(1, 12), "[F7]=Chat On");
}

TEST(MainMenu, TheSysopQuitsALocalSession) {
  DoorHarness h;
  h.startLocal();
  h.pressKeys("4\ry\r");
  EXPECT_TRUE(h.endsProgram([&] { runMainMenu(h.s); }));
  bool goodbye = false;
  for (int row = 1; row <= 23; ++row)
    goodbye = goodbye || screenRow(h.s, row).find("Closing Door and Returning to BBS ....") !=
                             std::string::npos;
  EXPECT_TRUE(goodbye);
}

}  // namespace
}  // namespace door
