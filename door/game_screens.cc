// What the game shows on both screens: the framed board with its legend, the five status
// fields of a round, the two prompt rows, the moves-left figure, the won and lost screens and
// the questions after a round and after the game. Every item is positioned at its first cell
// (with ansiPrefix), printed in pieces with the colour setters and ended with sendLine.
#include "door/game_screens.h"

#include "common/text.h"
#include "door/colour.h"
#include "door/input.h"
#include "door/output.h"

namespace door {

namespace {

using Setter = ColourSetter;

// The two pieces are single characters, printed in the player's and the computer's colours by the
// board legend.
constexpr char kPlayerFace = 1;
constexpr char kComputerFace = 2;
constexpr char kFullBlock = static_cast<char>(219);
constexpr char kDarkShade = static_cast<char>(178);
const std::string kBlankRow(79, ' ');

// Clearing outputLine and noNewline first makes sendLine add no text of its own and end the row
// with a line end, so every drawn item also counts towards linesOnPage and the paging pause.
void endLine(DoorSession& s) {
  s.outputLine.clear();
  s.noNewline = 0;
  sendLine(s);
}

void at(DoorSession& s, int row, int col) {
  positionCursor(s, row, col, PrefixKind::Ansi);
}

std::string plain(double value) {
  return common::numberText(value);
}

// Rows 5 and 16 of the frame: outer block, inner shade, outer block.
void drawInnerFrameRow(DoorSession& s, int row) {
  // Inner and outer frame rows are both 16 cells, columns 32 to 47, matching the board rows below:
  // block at 32, shade at 33, blank at 34, ten dots at 35 to 44, blank at 45, shade at 46, block
  // at 47.
  at(s, row, 32);
  print(s, std::string(1, kFullBlock), colourLightGreen);
  print(s, std::string(14, kDarkShade), colourGreen);
  print(s, std::string(1, kFullBlock), colourLightGreen);
  endLine(s);
}

void drawOuterFrameRow(DoorSession& s, int row) {
  at(s, row, 32);
  print(s, std::string(16, kFullBlock), colourLightGreen);
  endLine(s);
}

// The verdict screen: cleared, the message at row 11, column 23, a wait for Enter at row 22, then
// cleared again for what follows.
void showRoundResult(DoorSession& s, const char* message, const char* verdict, Setter colour) {
  clearScreen(s);
  at(s, 11, 23);
  print(s, message, colourBrightWhite);
  print(s, verdict, colour);
  endLine(s);
  at(s, 22, 5);
  pressEnter(s);
  clearScreen(s);
}

}  // namespace

std::string moneyText(double amount) {
  return '$' + common::groupThousands(common::numberText(amount));
}

void drawBoard(DoorSession& s) {
  drawOuterFrameRow(s, 4);
  drawInnerFrameRow(s, 5);
  // Ten rows of ten dots each, rows 6 to 15, with the frame rows at 4, 5, 16 and 17 around them.
  for (int row = 6; row <= 15; ++row) {
    at(s, row, 32);
    print(s, std::string(1, kFullBlock), colourLightGreen);
    print(s, std::string(1, kDarkShade), colourGreen);
    print(s, " .......... ", colourBrightWhite);
    print(s, std::string(1, kDarkShade), colourGreen);
    print(s, std::string(1, kFullBlock), colourLightGreen);
    endLine(s);
  }
  drawInnerFrameRow(s, 16);
  drawOuterFrameRow(s, 17);

  // The legend sits on row 11 on both sides of the board, level with its middle rows.
  at(s, 11, 5);
  print(s, std::string(1, kPlayerFace), colourLightBlue);
  print(s, " = " + s.callerName, colourBrightWhite);
  endLine(s);
  at(s, 11, 55);
  print(s, std::string(1, kComputerFace), colourRed);
  print(s, " = Computer", colourBrightWhite);
  endLine(s);
}

void drawRoundStatus(DoorSession& s) {
  const GameState& g = s.game;
  at(s, 1, 5);
  print(s, "Round: ", colourBrightWhite);
  // The integer round is widened to double for numberText, so it shows as a whole number.
  print(s, plain(g.round), colourLightBlue);
  endLine(s);
  at(s, 1, 50);
  print(s, "Account: ", colourBrightWhite);
  print(s, moneyText(s.accountBalance), colourLightGreen);
  endLine(s);
  at(s, 2, 5);
  print(s, "Catch Value This Round: ", colourBrightWhite);
  print(s, moneyText(static_cast<double>(g.catchValue)), colourGreen);
  endLine(s);
  at(s, 3, 5);
  print(s, "Moves Allowed/Left This Round: ", colourBrightWhite);
  print(s, plain(g.movesAllowed), colourYellow);
  print(s, "/", colourBrightWhite);
  print(s, plain(g.movesLeft), colourYellow);
  endLine(s);
  at(s, 3, 50);
  print(s, "Score This Game: ", colourBrightWhite);
  print(s, moneyText(g.gameScore), colourMagenta);
  endLine(s);
}

void showMovePrompt(DoorSession& s) {
  at(s, 19, 28);
  print(s, "Enter your move human!!!!", colourBrightWhite);
  endLine(s);
  at(s, 20, 28);
  print(s, "(Enter ", colourBrightWhite);
  print(s, "1", colourYellow);
  print(s, " - ", colourBrightWhite);
  print(s, "9", colourYellow);
  print(s, " or [", colourBrightWhite);
  print(s, "Q", colourYellow);
  print(s, "]uit). ", colourBrightWhite);
  print(s, "", colourYellow);  // the colour of the echoed answer
}

void clearPromptRows(DoorSession& s) {
  at(s, 19, 1);
  // Two rows of 79 blanks from row 19, column 1, wiping the two prompt rows and the answer echoed
  // after them.
  s.outputLine = kBlankRow;
  sendLine(s);
  s.outputLine = kBlankRow;
  sendLine(s);
}

void updateMovesLeft(DoorSession& s) {
  // The figure follows "nn/" or "n/": column 39 while the allowance has two digits.
  const int col = s.game.round == 1 ? 39 : 38;
  // Two blanks go first so a shorter figure leaves no stale digit: going from 10 to 9 in round 1
  // would otherwise show "90".
  at(s, 3, col);
  s.outputLine = "  ";
  sendLine(s);
  at(s, 3, col);
  print(s, plain(s.game.movesLeft), colourYellow);
  endLine(s);
}

void showRoundWon(DoorSession& s) {
  showRoundResult(s, "You caught the computer!  ", "You WON!", colourGreen);
}

void showRoundLost(DoorSession& s) {
  showRoundResult(s, "You missed the computer!  ", "You LOST!", colourRed);
}

bool askAnotherRound(DoorSession& s) {
  // Repeats until the upper-cased answer is exactly Y or N, so y and n count too; any other answer
  // rings the bell, blanks all of row 11 and asks again.
  for (;;) {
    at(s, 11, 27);
    print(s, "Play another round (", colourBrightWhite);
    print(s, "Y", colourLightBlue);
    print(s, "/", colourBrightWhite);
    print(s, "N", colourLightBlue);
    print(s, ")? ", colourBrightWhite);
    // An empty print in light blue leaves that colour in force, so the caller's typed answer
    // echoes in it.
    print(s, "", colourLightBlue);
    readLine(s);
    const std::string answer = common::upperCase(s.inputLine);
    if (answer == "Y" || answer == "N") return answer == "Y";
    ringBell(s);
    at(s, 11, 1);
    s.outputLine = kBlankRow;
    sendLine(s);
  }
}

bool askSeeScores(DoorSession& s) {
  clearScreen(s);
  for (;;) {
    at(s, 12, 15);
    print(s, "Game complete.  Do you wish to see the scores (", colourBrightWhite);
    print(s, "Y", colourLightRed);
    print(s, "/", colourBrightWhite);
    print(s, "N", colourLightRed);
    print(s, ")? ", colourBrightWhite);
    print(s, "", colourLightRed);
    readLine(s);
    const std::string answer = common::upperCase(s.inputLine);
    // Only Y returns true; N returns false, and either ends the loop.
    if (answer == "Y" || answer == "N") return answer == "Y";
    ringBell(s);
    // The question from column 15 is 53 characters long, ending at column 67, so blanking 11 cells
    // from 68 wipes only a wrong answer and keeps the question on screen.
    at(s, 12, 68);
    s.outputLine = std::string(11, ' ');
    sendLine(s);
  }
}

}  // namespace door
