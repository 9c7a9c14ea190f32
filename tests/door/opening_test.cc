// The opening screens: the glass on both screens, the credit line, which positions carry the
// escape character for a plain caller, and the title screen's line for each kind of board.
#include "door/screens/opening.h"

#include <gtest/gtest.h>

#include <string>

#include "door/foundation/session.h"
#include "tests/door/door_harness.h"

namespace door {
namespace {

using testing::DoorHarness;
using testing::screenRow;
using testing::VisitOptions;

std::string blanks(int n) {
  return std::string(n, ' ');
}

// One row of the glass drawing: the 1-based screen row, the 1-based column of its first non-blank
// character, and the exact characters from that column on.
struct GlassRow {
  int row, col;
  std::string text;
};

const std::string kFull = "\xDB", kLower = "\xDC", kUpper = "\xDF";
// Each row's text ends at column 80 - col, so the drawing is symmetric about column 40; for
// example, row 5 starts at 33, and its 15 characters end at 47 = 80 - 33.
const GlassRow kGlass[] = {
    {5, 33, kFull + blanks(13) + kFull},
    {6, 33, kFull + blanks(13) + kFull},
    {7, 34, kFull + blanks(11) + kFull},
    {8, 35, kFull + blanks(9) + kFull},
    {9, 36, kFull + blanks(7) + kFull},
    {10, 37, kFull + kLower + kLower + " " + kLower + kLower + kFull},
    {11, 39, kFull + " " + kFull},
    {12, 39, kFull + " " + kFull},
    {13, 39, kFull + " " + kFull},
    {14, 37, kLower + kUpper + blanks(3) + kUpper + kLower},
    {15, 35, kLower + kUpper + blanks(7) + kUpper + kLower},
    {16, 34, std::string(13, '\xDF')},
};

// The cursor sequence without its leading escape character, so the same text can be searched for
// with or without it.
std::string position(int row, int col) {
  return "[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

TEST(ShowLogo, TheGlassOnTheLocalScreenSymmetricAboutColumn40) {
  DoorHarness h;
  h.startLocal();
  h.pressKeys("\r");
  showLogo(h.s);
  for (const GlassRow& g : kGlass) {
    SCOPED_TRACE(g.row);
    const std::string row = screenRow(h.s, g.row);
    EXPECT_EQ(row.substr(g.col - 1, g.text.size()), g.text);
    // Only blanks lie to the left of the glass on each of its rows.
    EXPECT_EQ(row.find_first_not_of(' '), static_cast<std::size_t>(g.col - 1));
    // Checks the table itself rather than the screen: the last column of each row must mirror the
    // first about column 40.
    EXPECT_EQ(g.col + static_cast<int>(g.text.size()) - 1, 80 - g.col);
    EXPECT_EQ(h.s.console->screen.cell(g.row, g.col).fg, 9);  // light blue
  }
  const std::string credit = "Vellmar Systems International and Your Computer Presents...";
  // The 59-character credit line is centred: 10 blanks, the text, then 11 blanks to fill the row
  // to 80.
  EXPECT_EQ(screenRow(h.s, 18), blanks(10) + credit + blanks(80 - 10 - 59));
  EXPECT_EQ(h.s.console->screen.cell(18, 11).fg, 7);  // white
  EXPECT_EQ(screenRow(h.s, 22).substr(4, 13), "Press [ENTER]");
}

// A 33-character board name makes the credit 34 + 33 + 12 = 79 characters, too long to indent, so
// it starts at column 1.
TEST(ShowLogo, ACreditLineOf79CharactersStartsInColumn1) {
  DoorHarness h;
  VisitOptions o;
  o.bbsName = std::string(33, 'B');
  h.startCaller(o);
  h.caller.type("\r");
  showLogo(h.s);
  EXPECT_EQ(screenRow(h.s, 18).substr(0, 34), "Vellmar Systems International and ");
}

TEST(ShowLogo, AColourCallerGetsTheGlassInLightBlue) {
  DoorHarness h;
  h.startCaller();
  h.caller.type("\r");
  showLogo(h.s);
  const std::string seen = h.caller.received();
  // The screen is cleared with bright white selected.
  EXPECT_EQ(seen.rfind("\x1b[1;37;40m\x0c\r\n", 0), 0u);
  // Each glass row arrives as the escape and its position, the light-blue selection, then the row
  // text and a line end.
  for (const GlassRow& g : kGlass)
    EXPECT_NE(seen.find('\x1b' + position(g.row, g.col) + "\x1b[1;34;40m" + g.text + "\r\n"),
              std::string::npos)
        << g.row;
  // After the last glass row comes a line holding one blank, then the credit line in white,
  // indented by 12 blanks to centre its 56 characters.
  EXPECT_NE(seen.find(kUpper + "\r\n \r\n\x1b[0;37;40m" + blanks(12) +
                      "Vellmar Systems International and The Quarry Presents...\r\n"),
            std::string::npos);
}

TEST(OpeningScreens, APlainCallerGetsTheLogoPositionsWithoutEscape) {
  DoorHarness h;
  VisitOptions o;
  o.colour = false;
  h.startCaller(o);
  h.caller.type("\r\r");
  showLogo(h.s);
  showTitleScreen(h.s);
  const std::string seen = h.caller.received();
  // The title screen starts with its row-8 position, which still carries the escape, so everything
  // before it is the logo.
  const std::size_t title = seen.find("\x1b[8;1H");
  ASSERT_NE(title, std::string::npos);
  const std::string logo = seen.substr(0, title);
  for (const GlassRow& g : kGlass) {
    SCOPED_TRACE(g.row);
    EXPECT_NE(logo.find(position(g.row, g.col) + g.text + "\r\n"), std::string::npos);
  }
  EXPECT_NE(logo.find("[22;5HPress [ENTER] to continue..."), std::string::npos);
  // A plain caller receives the logo positions as bare bracket text, with no escape character
  // anywhere in it.
  EXPECT_EQ(logo.find('\x1b'), std::string::npos);
  EXPECT_NE(seen.find("\x1b[8;1H" + blanks(30) + "SCAMPERQUARRYCHASER!\r\n\r\n" + blanks(34) +
                          "Version 2.1\r\n\r\n" + blanks(16) +
                          "A door game for Wildcat Version 3.0 & Other BBS'\r\n\x1b[22;1HPress [",
                      title),
            std::string::npos);
}

TEST(ShowTitleScreen, TheLineForEachKindOfBoard) {
  struct Case {
    const char* bbsType;
    std::string row12;
  };
  const Case cases[] = {
      {"1", blanks(20) + "A door game for Wildcat Version 1.xx/2.xx"},
      {"2", blanks(16) + "A door game for Wildcat Version 3.0 & Other BBS'"},
      {"3", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bbsType);
    DoorHarness h;
    h.startCaller();
    h.s.config.bbsType = c.bbsType;  // "1" would make start-up read a CALLINFO.BBS
    h.caller.type("\r");
    showTitleScreen(h.s);
    EXPECT_EQ(screenRow(h.s, 8).substr(0, 50), blanks(30) + "SCAMPERQUARRYCHASER!");
    EXPECT_EQ(screenRow(h.s, 10).substr(0, 45), blanks(34) + "Version 2.1");
    // Row 12 is compared in full, so kind 3 and an empty kind must leave it entirely blank.
    EXPECT_EQ(screenRow(h.s, 12), c.row12 + blanks(80 - static_cast<int>(c.row12.size())));
    if (!c.row12.empty()) {
      // The colour is checked at the line's first letter, which comes after its indent.
      EXPECT_EQ(h.s.console->screen.cell(12, c.row12.find('A') + 1).fg, 4);  // red
    }
    EXPECT_EQ(screenRow(h.s, 22).substr(0, 13), "Press [ENTER]");
  }
}

// With no board type set by the test, a local session still gets the kind-2 line.
TEST(ShowTitleScreen, LocalShowsTheLineOfKind2) {
  DoorHarness h;
  h.startLocal();
  h.pressKeys("\r");
  showTitleScreen(h.s);
  EXPECT_EQ(screenRow(h.s, 12).substr(0, 64),
            blanks(16) + "A door game for Wildcat Version 3.0 & Other BBS'");
}

}  // namespace
}  // namespace door
