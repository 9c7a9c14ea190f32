// What the game shows: the board with its frame and legend, the pieces on their squares, the
// round's status fields, the move prompt, the moves-left update, the won and lost screens and
// the two closing questions.
#pragma once

#include <optional>
#include <string>

#include "door/foundation/session.h"
#include "door/game/board.h"

namespace door {

// Where a square of the board is on both screens, as positionCursor takes it.
struct ScreenCell {
  int row, column;
};
ScreenCell squareCell(Square square);

void drawBoard(DoorSession& s);
// The pieces where a round starts: the computer's, then the player's.
void drawPieces(DoorSession& s, const Board& board);
// A turn played: each piece leaves a dot and is drawn where it moved, the player's first, then
// the player's once more, as the computer's may have landed on it.
void drawTurn(DoorSession& s, const Board& before, const Board& after);
void drawRoundStatus(DoorSession& s);
// "Enter your move human!!!!" and one answer: its key, upper case, or nothing for Q. An answer
// that is not one key is given as key 0, which is no move.
std::optional<char> askMove(DoorSession& s);
// An answer that is no move: the bell, and the prompt rows cleared for the next.
void refuseMove(DoorSession& s);
void clearPromptRows(DoorSession& s);
void updateMovesLeft(DoorSession& s);
// The caught position until Enter, then the won screen.
void showRoundWon(DoorSession& s);
void showRoundLost(DoorSession& s);
// "Play another round (Y/N)?": true for Y.
bool askAnotherRound(DoorSession& s);
// "Game complete.  Do you wish to see the scores (Y/N)?": true for Y.
bool askSeeScores(DoorSession& s);
// "$" and the amount grouped in thousands.
std::string moneyText(double amount);

}  // namespace door
