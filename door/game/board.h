// The board on its own: two pieces on ten by ten squares, the keypad moves with the edge rule,
// the rounds' moves and catch values, and what one turn does to the board. No session, screen
// or clock: the round asks for the caller's move and draws it, the board only decides.
#pragma once

namespace door {

inline constexpr int kBoardSize = 10;

// A square: row and column 0-9 from the top left.
struct Square {
  int row, column;
  bool operator==(const Square&) const = default;
};

// Every round starts with the computer just above the player, in the middle of the board.
inline constexpr Square kComputerStart{4, 4};
inline constexpr Square kPlayerStart{5, 4};

// Keypad digit d ('1'..'9') as a row and column change; 5 and any other key change nothing.
struct MoveDelta {
  int dRow, dCol;
};
MoveDelta moveDelta(char digit);
bool isMoveDigit(char key);
// The edge rule: a key moves a piece only if it is one of the nine digits and the piece stays
// on the board.
bool moveAllowed(Square from, char key);

// What a round is worth and how long it lasts.
struct RoundValues {
  long catchValue;  // dollars
  int moves;
};
inline constexpr int kLastRound = 7;
// Round 1..kLastRound.
RoundValues roundValues(int round);

// A round in progress.
struct Board {
  Square player = kPlayerStart;
  Square computer = kComputerStart;
  int movesLeft = 0;
  bool operator==(const Board&) const = default;
};
// The start of a round of the given number of moves.
Board newBoard(int moves);

enum class TurnOutcome {
  Refused,     // the caller's key is no move from their square: the board is as it was
  Played,      // both pieces moved and moves are left
  Caught,      // both pieces moved and stand on one square
  OutOfMoves,  // both pieces moved, apart, and that was the round's last move
};
struct Turn {
  TurnOutcome outcome;
  Board board;  // after the turn
};
// One turn: the caller's key moves the player's piece, then the computer's digit (already
// drawn, one moveAllowed accepts from the computer's square) moves the computer's. The catch is
// judged where both stand after both moved, so two pieces swapping squares pass each other.
// Every move played counts against the round's moves. Throws std::invalid_argument for a
// computer's digit that leaves the board.
Turn playTurn(const Board& before, char callerKey, int computerDigit);

}  // namespace door
