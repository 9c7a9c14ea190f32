// What the game shows: the board with its frame and legend, the pieces on their squares, the
// round's status fields, the move prompt, the moves-left update, the won and lost screens and
// the two closing questions.
#pragma once

#include <string>

#include "door/game/board.h"
#include "door/session.h"

namespace door {

// Where a square of the board is on both screens, as positionCursor takes it.
struct ScreenCell {
  int row, column;
};
ScreenCell squareCell(Square square);

void drawBoard(DoorSession& s);
enum class Piece { Player, Computer };
void drawPiece(DoorSession& s, Piece piece, Square square);
// The dot a piece leaves on the square it moves from.
void drawVacated(DoorSession& s, Square square);
void drawRoundStatus(DoorSession& s);
void showMovePrompt(DoorSession& s);
void clearPromptRows(DoorSession& s);
void updateMovesLeft(DoorSession& s);
void showRoundWon(DoorSession& s);
void showRoundLost(DoorSession& s);
// "Play another round (Y/N)?": true for Y.
bool askAnotherRound(DoorSession& s);
// "Game complete.  Do you wish to see the scores (Y/N)?": true for Y.
bool askSeeScores(DoorSession& s);
// "$" and the amount grouped in thousands.
std::string moneyText(double amount);

}  // namespace door
