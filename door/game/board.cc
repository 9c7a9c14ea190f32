// The board's rules: the keypad, the edge, the rounds table and a turn.
#include "door/game/board.h"

#include <iterator>
#include <stdexcept>

namespace door {

namespace {

// Round 1 first: the fewer the moves, the more a catch is worth.
constexpr RoundValues kRounds[] = {{1000, 10},  {5000, 9},   {10000, 8},  {50000, 7},
                                   {100000, 6}, {500000, 5}, {1000000, 4}};
static_assert(std::size(kRounds) == kLastRound);

Square moved(Square from, char digit) {
  const MoveDelta d = moveDelta(digit);
  return {from.row + d.dRow, from.column + d.dCol};
}

bool onBoard(Square square) {
  return square.row >= 0 && square.row < kBoardSize && square.column >= 0 &&
         square.column < kBoardSize;
}

}  // namespace

MoveDelta moveDelta(char digit) {
  switch (digit) {
    case '7':
      return {-1, -1};
    case '8':
      return {-1, 0};
    case '9':
      return {-1, 1};
    case '4':
      return {0, -1};
    case '6':
      return {0, 1};
    case '1':
      return {1, -1};
    case '2':
      return {1, 0};
    case '3':
      return {1, 1};
    default:
      return {0, 0};
  }
}

bool isMoveDigit(char key) {
  return key >= '1' && key <= '9';
}

bool moveAllowed(Square from, char key) {
  return isMoveDigit(key) && onBoard(moved(from, key));
}

RoundValues roundValues(int round) {
  if (round < 1 || round > kLastRound) throw std::out_of_range("no such round");
  return kRounds[round - 1];
}

Board newBoard(int moves) {
  Board board;
  board.movesLeft = moves;
  return board;
}

Turn playTurn(const Board& before, char callerKey, int computerDigit) {
  if (!moveAllowed(before.player, callerKey)) return {TurnOutcome::Refused, before};
  const char computerKey = static_cast<char>('0' + computerDigit);
  if (!moveAllowed(before.computer, computerKey)) {
    throw std::invalid_argument("the computer's move leaves the board");
  }
  Board after = before;
  after.player = moved(before.player, callerKey);
  after.computer = moved(before.computer, computerKey);
  after.movesLeft -= 1;
  if (after.player == after.computer) return {TurnOutcome::Caught, after};
  return {after.movesLeft <= 0 ? TurnOutcome::OutOfMoves : TurnOutcome::Played, after};
}

}  // namespace door
