// Screen model tests: rows and cells after writes, control bytes, wrapping, tabs and the
// window that scrolls on its own while the status rows stay.
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "tests/support/cursor.h"

namespace platform {
namespace {

using test_support::cursorOf;

std::string padded(std::string text) {
  text.resize(Screen::kCols, ' ');
  return text;
}

// A screen whose status rows and window rows are each labelled, window 1-23.
class WindowedScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    screen.setWindow(1, 25);
    for (int r = 1; r <= Screen::kRows; ++r) {
      screen.moveCursor(r, 1);
      screen.write("row" + std::to_string(r));
    }
    screen.setWindow(1, 23);
  }
  // Each row against its text, padded with blanks to the screen's width.
  void expectRows(std::initializer_list<std::pair<int, std::string>> rows) {
    for (const auto& [row, text] : rows) EXPECT_EQ(screen.rowText(row), padded(text)) << row;
  }
  Screen screen;
};

TEST_F(WindowedScreen, LineEndOnBottomRowScrollsOnlyTheWindow) {
  screen.moveCursor(23, 5);
  screen.write("\r");
  EXPECT_EQ(cursorOf(screen), std::pair(23, 1));
  expectRows({{1, "row2"}, {22, "row23"}, {23, ""}, {24, "row24"}, {25, "row25"}});
}

TEST_F(WindowedScreen, LineFeedAboveBottomMovesDownWithoutScrolling) {
  screen.moveCursor(10, 40);
  screen.write("\n");
  EXPECT_EQ(cursorOf(screen), std::pair(11, 1));
  EXPECT_EQ(screen.rowText(1), padded("row1"));
}

TEST_F(WindowedScreen, InnerWindowScrollsItsRowsOnly) {
  screen.setWindow(5, 10);
  EXPECT_EQ(cursorOf(screen), std::pair(5, 1));
  screen.moveCursor(10, 1);
  screen.write("x\r\n");  // two line ends: two scrolls
  expectRows(
      {{4, "row4"}, {5, "row7"}, {7, "row9"}, {8, "xow10"}, {9, ""}, {10, ""}, {11, "row11"}});
}

TEST_F(WindowedScreen, FormFeedClearsTheWindowInTheCurrentColourAndHomes) {
  screen.setColour(14, 1);
  screen.moveCursor(12, 30);
  screen.write("\x0c");
  EXPECT_EQ(cursorOf(screen), std::pair(1, 1));
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(screen.rowText(r), padded("")) << r;
  EXPECT_EQ(screen.cell(23, 80), (Cell{' ', 14, 1}));
  expectRows({{24, "row24"}, {25, "row25"}});
}

TEST_F(WindowedScreen, WrapOnTheWindowsLastRowScrollsOnlyWithTheNextByte) {
  screen.moveCursor(23, 79);
  screen.write("ab");
  EXPECT_EQ(screen.cursorRow(), 23);
  expectRows({{22, "row22"}, {23, padded("row23").replace(78, 2, "ab")}});
  screen.write("c");
  EXPECT_EQ(cursorOf(screen), std::pair(23, 2));
  expectRows({{22, padded("row23").replace(78, 2, "ab")}, {23, "c"}, {24, "row24"}});
}

TEST_F(WindowedScreen, FilledLastRowThenLineEndScrollsOnce) {
  screen.setWindow(1, 25);
  screen.moveCursor(24, 76);
  screen.write(" 998 ");
  screen.newline();
  EXPECT_EQ(cursorOf(screen), std::pair(25, 1));
  EXPECT_EQ(screen.rowText(24), padded("row24").replace(75, 5, " 998 "));
}

TEST(Screen, EraseAfterTheLastColumnErasesIt) {
  Screen screen;
  screen.moveCursor(2, 79);
  screen.write("xy");
  screen.write(std::string("\x1d \x1d"));
  EXPECT_EQ(screen.cell(2, 80).ch, ' ');
  EXPECT_EQ(screen.cell(2, 79).ch, 'x');
  EXPECT_EQ(cursorOf(screen), std::pair(2, 80));
}

TEST(Screen, WrapAtColumn80ContinuesOnNextRow) {
  Screen screen;
  screen.moveCursor(3, 78);
  screen.write("abcd");
  EXPECT_EQ(screen.cell(3, 78).ch, 'a');
  EXPECT_EQ(screen.cell(3, 80).ch, 'c');
  EXPECT_EQ(screen.cell(4, 1).ch, 'd');
  EXPECT_EQ(cursorOf(screen), std::pair(4, 2));
}

TEST(Screen, ExactlyEightyBytesThenALineEndMoveOneRowDown) {
  Screen screen;
  screen.write(std::string(80, '-'));
  screen.write("\r");
  EXPECT_EQ(cursorOf(screen), std::pair(2, 1));
  EXPECT_EQ(screen.rowText(1), std::string(80, '-'));
  screen.write("x");
  EXPECT_EQ(screen.cell(2, 1).ch, 'x');
}

TEST(Screen, CursorLeftStopsAtColumnOne) {
  Screen screen;
  screen.moveCursor(5, 3);
  screen.write("\x1d");
  EXPECT_EQ(screen.cursorCol(), 2);
  screen.write("\x1d\x1d\x1d");
  EXPECT_EQ(screen.cursorCol(), 1);
  EXPECT_EQ(screen.cursorRow(), 5);
  screen.write("Z");
  EXPECT_EQ(screen.cell(5, 1).ch, 'Z');
}

TEST(Screen, BackspaceEraseIdiomOverwritesTheLastCharacter) {
  Screen screen;
  screen.write("hel\x1d \x1dlo");
  EXPECT_EQ(screen.rowText(1), padded("helo"));
}

TEST(Screen, BellIsCountedAndLeavesNoCell) {
  Screen screen;
  screen.write(
      "a\x07\x07"
      "b");
  EXPECT_EQ(screen.bellCount(), 2);
  EXPECT_EQ(screen.rowText(1), padded("ab"));
  EXPECT_EQ(screen.cursorCol(), 3);
}

TEST(Screen, CarriageReturnAndLineFeedEachEndALine) {
  Screen screen;
  screen.write("a\r\nb");
  EXPECT_EQ(screen.cell(3, 1).ch, 'b');
}

TEST(Screen, ColoursStayWithTheirCells) {
  Screen screen;
  screen.setColour(20, 0);  // blinking red
  screen.write("A");
  screen.setColour(1, 15);
  screen.write("B");
  screen.setColour(14, 0);
  screen.write("\x01\xdb");
  EXPECT_EQ(screen.cell(1, 1), (Cell{'A', 20, 0}));
  EXPECT_EQ(screen.cell(1, 2), (Cell{'B', 1, 15}));
  EXPECT_EQ(screen.cell(1, 3), (Cell{1, 14, 0}));
  EXPECT_EQ(screen.cell(1, 4), (Cell{0xdb, 14, 0}));
  EXPECT_EQ(screen.cell(1, 5), (Cell{' ', 7, 0}));
}

struct TabCase {
  int startCol;
  int tabCol;
  int endRow;
  int endCol;
};

class ScreenTab : public ::testing::TestWithParam<TabCase> {};

TEST_P(ScreenTab, BlanksInTheCurrentColourUpToTheColumn) {
  const TabCase& c = GetParam();
  Screen screen;
  screen.moveCursor(2, 1);
  screen.write(std::string(c.startCol - 1, 'x'));
  screen.setColour(1, 15);
  screen.tabTo(c.tabCol);
  EXPECT_EQ(cursorOf(screen), std::pair(c.endRow, c.endCol));
  // Every column before the cursor on the final row was blanked in blue on white, unless it
  // held the text written before the tab.
  for (int col = 1; col < c.endCol; ++col) {
    if (c.endRow == 2 && col < c.startCol) continue;
    EXPECT_EQ(screen.cell(c.endRow, col), (Cell{' ', 1, 15})) << col;
  }
  if (c.endRow == 3) {
    EXPECT_EQ(screen.rowText(2), padded(std::string(c.startCol - 1, 'x')));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenTab,
                         ::testing::Values(TabCase{5, 23, 2, 23},   // forward
                                           TabCase{23, 23, 2, 23},  // already there
                                           TabCase{42, 23, 3, 23},  // left: next row
                                           TabCase{42, 1, 3, 1},    // left to column 1
                                           TabCase{1, 80, 2, 80}),
                         [](const ::testing::TestParamInfo<TabCase>& info) {
                           std::string name = "From";  // From5To23
                           name += std::to_string(info.param.startCol);
                           name += "To";
                           name += std::to_string(info.param.tabCol);
                           return name;
                         });

TEST(Screen, TabLeftOnTheWindowsBottomRowScrolls) {
  Screen screen;
  screen.setWindow(1, 23);
  screen.moveCursor(23, 50);
  screen.write("x");
  screen.tabTo(10);
  EXPECT_EQ(cursorOf(screen), std::pair(23, 10));
  EXPECT_EQ(screen.cell(22, 50).ch, 'x');
}

// The status line is redrawn with the window at rows 1-24, so writing its last column must
// not scroll anything.
TEST(Screen, WritingTheWindowsLastCellDoesNotScroll) {
  Screen screen;
  screen.write("top");
  screen.setWindow(1, 24);
  screen.moveCursor(24, 76);
  screen.write("     ");
  EXPECT_EQ(cursorOf(screen), std::pair(24, 80));
  EXPECT_EQ(screen.rowText(1), padded("top"));
}

TEST(Screen, LineEndBelowTheWindowStopsAtTheLastRow) {
  Screen screen;
  screen.setWindow(1, 23);
  screen.write("top");
  screen.moveCursor(25, 10);
  screen.write("\r");
  EXPECT_EQ(cursorOf(screen), std::pair(25, 1));
  EXPECT_EQ(screen.rowText(1), padded("top"));
}

TEST(Screen, ClearAllBlanksEveryRowInTheCurrentColour) {
  Screen screen;
  screen.setWindow(1, 23);
  screen.moveCursor(25, 3);
  screen.write("status");
  screen.setColour(7, 1);
  screen.clearAll();
  EXPECT_EQ(screen.rowText(25), padded(""));
  EXPECT_EQ(screen.cell(25, 3), (Cell{' ', 7, 1}));
  EXPECT_EQ(cursorOf(screen), std::pair(1, 1));
}

TEST(Screen, MovesAreClampedToTheScreen) {
  Screen screen;
  screen.moveCursor(0, 99, false);
  EXPECT_EQ(cursorOf(screen), std::pair(1, 80));
  EXPECT_FALSE(screen.cursorVisible());
  screen.moveCursor(30, -4);
  EXPECT_EQ(cursorOf(screen), std::pair(25, 1));
}

TEST(Screen, DirtyUntilMarkedCleanThenRaisedByChanges) {
  Screen screen;
  EXPECT_TRUE(screen.dirty());
  screen.markClean();
  EXPECT_FALSE(screen.dirty());
  screen.write("\x07");
  EXPECT_TRUE(screen.dirty());
  screen.markClean();
  screen.write("a");
  EXPECT_TRUE(screen.dirty());
}

}  // namespace
}  // namespace platform
