// The round rules: a game of up to seven rounds, the keypad moves with the board's edge rule,
// the computer's random moves and the catch.
#pragma once

#include <optional>

#include "door/session.h"

namespace door {

// Keypad digit d ('1'..'9') as a row and column change.
struct MoveDelta {
  int dRow, dCol;
};
MoveDelta moveDelta(char digit);
// The edge rule: may a piece on (row, col) move by digit d and stay on the board?
bool moveAllowed(int row, int col, char digit);

// A game from round 1 until the seventh round is over, the caller declines another round or
// answers Q to a move.
void playGame(DoorSession& s);
enum class RoundEnd { Won, Lost, Quit };
// One round on a fresh board: moves until the catch, the last move, or Q.
RoundEnd playRound(DoorSession& s);
void chooseComputerMove(DoorSession& s);
// The player's valid move digit, or nothing when the answer was Q.
std::optional<char> readHumanMove(DoorSession& s);
enum class Piece { Human, Computer };
void movePiece(DoorSession& s, Piece piece, char digit);

}  // namespace door
