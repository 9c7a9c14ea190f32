// The game: up to seven rounds, each on a fresh board against the computer's random moves.
#pragma once

#include "door/foundation/session.h"

namespace door {

// A game from round 1 until the seventh round is over, the caller declines another round or
// answers Q to a move.
void playGame(DoorSession& s);
enum class RoundEnd { Won, Lost, Quit };
struct RoundResult {
  RoundEnd end;
  long payout;  // dollars: the catch value when won, else nothing
};
// One round on a fresh board: moves until the catch, the last move, or Q. The account is left
// to the game, which adds the payout.
RoundResult playRound(DoorSession& s);

}  // namespace door
