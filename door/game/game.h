// The game: up to seven rounds, each on a fresh board, with the computer's random moves.
#pragma once

#include "door/game/board.h"
#include "door/session.h"

namespace door {

// A game from round 1 until the seventh round is over, the caller declines another round or
// answers Q to a move.
void playGame(DoorSession& s);
enum class RoundEnd { Won, Lost, Quit };
// One round on a fresh board: moves until the catch, the last move, or Q.
RoundEnd playRound(DoorSession& s);
// A keypad digit (1..9) the computer's piece may play from its square.
int chooseComputerMove(DoorSession& s, Square from);

}  // namespace door
