// The round rules: a game of up to seven rounds, the keypad moves with the board's edge rule,
// the computer's random moves and the catch.
#pragma once

#include "door/session.h"

namespace door {

// Keypad digit d ('1'..'9') as a row and column change.
struct MoveDelta {
  int dRow, dCol;
};
MoveDelta moveDelta(char digit);
// The edge rule: may a piece on (row, col) move by digit d and stay on the board?
bool moveAllowed(int row, int col, char digit);

[[noreturn]] void startGame(DoorSession& s);
[[noreturn]] void playRound(DoorSession& s);
void chooseComputerMove(DoorSession& s);
// The player's valid move digit; Q ends the game and does not return.
char readHumanMove(DoorSession& s);
enum class Piece { Human, Computer };
void movePiece(DoorSession& s, Piece piece, char digit);
[[noreturn]] void finishRound(DoorSession& s);
// saveScores and what follows it.
[[noreturn]] void endGame(DoorSession& s);

}  // namespace door
