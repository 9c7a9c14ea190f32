// The status bar's minutes redrawn in place: only when the figure changes, over blanks to the
// end of the row, with the sysop's cursor put back and nothing sent to the caller.
#include "door/terminal/status_bar.h"

#include <gtest/gtest.h>

#include <string>

#include "door/terminal/colour.h"
#include "tests/door/door_harness.h"

namespace door {
namespace {

using testing::DoorHarness;
using testing::plainCaller;

TEST(StatusBarMinutes, RedrawnOverBlanksOnlyWhenTheFigureChanges) {
  const struct {
    int budgetMinutes;
    double secondsLater;
    bool redrawn;
    std::string shown;  // the figure held as shown
    std::string cells;  // columns 76-80 of row 24
  } cases[] = {
      {10, 0, false, " 9", " X   "},       // the figure drawn with the bar: left alone
      {10, 1, true, " 8", " 8   "},        // a second in, a minute less; over the mark
      {101, 1, true, " 99", " 99  "},      // a digit fewer: the old last digit blanked
      {10, 541, true, "-1", "-1   "},      // past the budget
      {1002, 60, true, " 1000", " 1000"},  // a figure up to column 80
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.budgetMinutes);
    SCOPED_TRACE(c.secondsLater);
    DoorHarness h;
    h.startCaller(plainCaller(c.budgetMinutes));
    statusBar(h.s);
    platform::Screen& screen = h.s.console->screen;
    // A mark the figure covers when redrawn, and a cursor and colour of the sysop's own.
    screen.moveCursor(24, 77, false);
    screen.write("X");
    screen.moveCursor(7, 12, true);
    setLocalColour(screen, Colour::LightGreen);
    h.caller.clearReceived();
    h.clock.advance(c.secondsLater);

    updateStatusBarMinutes(h.s);

    EXPECT_EQ(screen.rowText(24).substr(75, 5), c.cells);
    for (int col = 76; c.redrawn && col <= 80; ++col) {
      EXPECT_EQ(screen.cell(24, col).fg, 1) << col;
      EXPECT_EQ(screen.cell(24, col).bg, 15) << col;
    }
    EXPECT_EQ(h.s.term.time.shownMinutes, c.shown);
    // A redraw leaves yellow in force; no redraw leaves the sysop's colour.
    EXPECT_EQ(screen.foreground(), c.redrawn ? 14 : 10);
    EXPECT_EQ(screen.background(), 0);
    EXPECT_EQ(screen.cursorRow(), 7);
    EXPECT_EQ(screen.cursorCol(), 12);
    EXPECT_TRUE(screen.cursorVisible());
    EXPECT_EQ(screen.windowTop(), 1);
    EXPECT_EQ(screen.windowBottom(), 23);
    EXPECT_EQ(h.caller.received(), "");
  }
}

}  // namespace
}  // namespace door
