// The game in progress: round, catch value, moves and the two pieces, as screen positions.
// The board's squares are rows 6-15, columns 35-44.
#pragma once

namespace door {

struct GameState {
  int round = 0;         // 1..7; 8 after the seventh round, which ends the game
  long catchValue = 0;   // dollars a catch wins this round
  int movesAllowed = 0;  // 10 down to 4
  int movesLeft = 0;
  double gameScore = 0;  // dollars won in this game, always whole
  int humanRow = 0, humanCol = 0;
  int computerRow = 0, computerCol = 0;
  int computerMove = 0;  // keypad digit 1..9
};

}  // namespace door
