// The game in progress: the round, what it is worth, the board and the game's winnings so far.
#pragma once

#include "door/game/board.h"

namespace door {

struct GameState {
  int round = 0;         // 1..7; 8 after the seventh round, which ends the game
  long catchValue = 0;   // dollars a catch wins this round
  int movesAllowed = 0;  // 10 down to 4
  Board board;           // the pieces and the moves left this round
  double gameScore = 0;  // dollars won in this game, always whole
};

}  // namespace door
