// The board on the screens: every square at its cell from the one origin, the frame around the
// squares, and the pieces and the dots they leave, exactly as the caller gets them.
#include "door/game/game_screens.h"

#include <gtest/gtest.h>

#include <string>

#include "door/game/board.h"
#include "platform/screen.h"
#include "tests/door/door_harness.h"

namespace door {
namespace {

using testing::DoorHarness;

const std::string kRed = "\x1b[0;31;40m";
const std::string kLightBlue = "\x1b[1;34;40m";
const std::string kBrightWhite = "\x1b[1;37;40m";
const std::string kCrLf = "\r\n";

std::string at(int row, int col) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

TEST(SquareCell, CornersAndStartsOnTheScreen) {
  struct Case {
    const char* what;
    Square square;
    int row, column;
  };
  const Case cases[] = {
      {"top left", {0, 0}, 6, 35},
      {"top right", {0, 9}, 6, 44},
      {"bottom left", {9, 0}, 15, 35},
      {"bottom right", {9, 9}, 15, 44},
      {"computer's start", kComputerStart, 10, 39},
      {"player's start", kPlayerStart, 11, 39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(squareCell(c.square).row, c.row);
    EXPECT_EQ(squareCell(c.square).column, c.column);
  }
}

// The dots drawBoard prints are the squares' cells: a blank inside the frame to either side,
// the frame's shade above and below.
TEST(SquareCell, EverySquareIsADotOfTheDrawnBoard) {
  DoorHarness h;
  h.startCaller();
  drawBoard(h.s);
  const platform::Screen& screen = h.s.console->screen;
  const platform::Cell dot{'.', 15, 0}, blank{' ', 15, 0}, shade{178, 2, 0};
  for (int row = 0; row < kBoardSize; ++row)
    for (int column = 0; column < kBoardSize; ++column) {
      const ScreenCell cell = squareCell({row, column});
      EXPECT_EQ(screen.cell(cell.row, cell.column), dot) << row << ", " << column;
    }
  const int last = kBoardSize - 1;
  for (int i = 0; i < kBoardSize; ++i) {
    SCOPED_TRACE(i);
    const ScreenCell left = squareCell({i, 0}), right = squareCell({i, last});
    const ScreenCell top = squareCell({0, i}), bottom = squareCell({last, i});
    EXPECT_EQ(screen.cell(left.row, left.column - 1), blank);
    EXPECT_EQ(screen.cell(right.row, right.column + 1), blank);
    EXPECT_EQ(screen.cell(top.row - 1, top.column), shade);
    EXPECT_EQ(screen.cell(bottom.row + 1, bottom.column), shade);
  }
}

// Pieces in opposite corners, then a turn that moves each one square in: every piece and dot
// at its square's cell, on both screens.
TEST(PiecesOnTheScreen, StartAndTurnFromTheCorners) {
  DoorHarness h;
  h.startCaller();
  DoorSession& s = h.s;
  const Board before{{9, 9}, {0, 0}, 1};
  const Board after{{8, 8}, {0, 1}, 0};
  h.caller.clearReceived();
  drawPieces(s, before);
  EXPECT_EQ(h.caller.received(),
            at(6, 35) + kRed + "\x02" + kCrLf + at(15, 44) + kLightBlue + "\x01" + kCrLf);

  h.caller.clearReceived();
  drawTurn(s, before, after);
  EXPECT_EQ(h.caller.received(), at(15, 44) + kBrightWhite + "." + kCrLf + at(14, 43) + kLightBlue +
                                     "\x01" + kCrLf + at(6, 35) + kBrightWhite + "." + kCrLf +
                                     at(6, 36) + kRed + "\x02" + kCrLf + at(14, 43) + kLightBlue +
                                     "\x01" + kCrLf);
  const platform::Screen& screen = s.console->screen;
  EXPECT_EQ(screen.cell(15, 44), (platform::Cell{'.', 15, 0}));
  EXPECT_EQ(screen.cell(14, 43), (platform::Cell{1, 9, 0}));
  EXPECT_EQ(screen.cell(6, 35), (platform::Cell{'.', 15, 0}));
  EXPECT_EQ(screen.cell(6, 36), (platform::Cell{2, 4, 0}));
}

}  // namespace
}  // namespace door
