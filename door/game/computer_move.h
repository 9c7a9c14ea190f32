// The computer's moves: drawn from the visit's generator, re-seeded before every move from the
// clock's mm:ss, the visit's secret key and the number of moves chosen so far.
#pragma once

#include "door/foundation/session.h"
#include "door/game/board.h"

namespace door {

// A keypad digit (1..9) the computer's piece may play from its square.
int chooseComputerMove(DoorSession& s, Square from);

}  // namespace door
