// The board on its own, as tables: the keypad, the edge rule on every edge and corner, the
// rounds, and what a turn does (refusals, the catch, the last move).
#include "door/game/board.h"

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>

namespace door {

// googletest looks for a PrintTo overload beside the printed type, so a failing EXPECT_EQ on a
// Square shows its coordinates as "(row, column)".
void PrintTo(const Square& q, std::ostream* os) {
  *os << "(" << q.row << ", " << q.column << ")";
}

// A Board prints as both squares and the moves left. For example, newBoard(7) would show "player
// (5, 4) computer (4, 4) moves left 7".
void PrintTo(const Board& b, std::ostream* os) {
  *os << "player ";
  PrintTo(b.player, os);
  *os << " computer ";
  PrintTo(b.computer, os);
  *os << " moves left " << b.movesLeft;
}

namespace {

TEST(MoveDelta, FollowsTheKeypad) {
  struct Case {
    char digit;
    int dRow, dCol;
  };
  // Row 0 is the top, so the keypad's top row of digits (7, 8, 9) moves up with dRow -1, and 5 is
  // the only digit that stays put.
  const Case cases[] = {{'7', -1, -1}, {'8', -1, 0}, {'9', -1, 1}, {'4', 0, -1}, {'5', 0, 0},
                        {'6', 0, 1},   {'1', 1, -1}, {'2', 1, 0},  {'3', 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digit);
    EXPECT_EQ(moveDelta(c.digit).dRow, c.dRow);
    EXPECT_EQ(moveDelta(c.digit).dCol, c.dCol);
  }
}

// The digits allowed on each kind of square.
struct EdgeCase {
  const char* where;
  Square square;
  const char* allowed;
};
// Each string lists the digits that keep the mover on the board. At {0, 0}, row -1 rules out 7, 8
// and 9, and column -1 rules out 1, 4 and 7, which leaves "2356".
const EdgeCase kEdgeCases[] = {
    {"top left corner", {0, 0}, "2356"},  {"top edge", {0, 4}, "123456"},
    {"top right corner", {0, 9}, "1245"}, {"left edge", {4, 0}, "235689"},
    {"right edge", {4, 9}, "124578"},     {"bottom left corner", {9, 0}, "5689"},
    {"bottom edge", {9, 4}, "456789"},    {"bottom right corner", {9, 9}, "4578"},
    {"inside", {4, 4}, "123456789"},      {"one in from the corner", {1, 1}, "123456789"},
};

TEST(EdgeRule, EveryDigitOnEveryEdgeAndCorner) {
  for (const EdgeCase& c : kEdgeCases) {
    for (char d = '1'; d <= '9'; ++d) {
      // A digit is expected to be allowed exactly when it appears in the case's string, so each of
      // the nine digits is checked both ways on every square.
      const bool expected = std::string(c.allowed).find(d) != std::string::npos;
      EXPECT_EQ(moveAllowed(c.square, d), expected) << c.where << " digit " << d;
    }
  }
}

TEST(EdgeRule, OnlyTheNineDigitsAreMoves) {
  // The length 7 keeps the trailing '\0' in the string, so a null key is tested along with '0',
  // letters, space, ';' and carriage return.
  for (char c : std::string("0Q q;\r\0", 7)) {
    EXPECT_FALSE(isMoveDigit(c)) << static_cast<int>(c);
    EXPECT_FALSE(moveAllowed({4, 4}, c)) << static_cast<int>(c);
  }
  for (char d = '1'; d <= '9'; ++d) EXPECT_TRUE(isMoveDigit(d)) << d;
}

TEST(EdgeRule, NoAllowedMoveLeavesTheBoard) {
  for (int row = 0; row < kBoardSize; ++row)
    for (int col = 0; col < kBoardSize; ++col)
      for (char d = '1'; d <= '9'; ++d) {
        const MoveDelta m = moveDelta(d);
        // The expected answer is worked out by plain arithmetic on the keypad delta, independently
        // of moveAllowed, over every square and digit.
        const bool staysOn =
            row + m.dRow >= 0 && row + m.dRow <= 9 && col + m.dCol >= 0 && col + m.dCol <= 9;
        EXPECT_EQ(moveAllowed({row, col}, d), staysOn) << row << "," << col << " " << d;
      }
}

TEST(Rounds, MovesAndCatchValueOfEachRound) {
  struct Case {
    int round;
    long catchValue;
    int moves;
  };
  const Case cases[] = {{1, 1000, 10},  {2, 5000, 9},   {3, 10000, 8},  {4, 50000, 7},
                        {5, 100000, 6}, {6, 500000, 5}, {7, 1000000, 4}};
  // The table must have one row per round, so a round added without a row here stops the build.
  // Rounds are numbered from 1, so 0 and kLastRound + 1 are the out_of_range neighbours.
  static_assert(std::size(cases) == kLastRound);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.round);
    EXPECT_EQ(roundValues(c.round).catchValue, c.catchValue);
    EXPECT_EQ(roundValues(c.round).moves, c.moves);
  }
  EXPECT_THROW(roundValues(0), std::out_of_range);
  EXPECT_THROW(roundValues(kLastRound + 1), std::out_of_range);
}

TEST(Rounds, ANewBoardHasTheComputerAboveThePlayerInTheMiddle) {
  // Board is initialised as {player, computer, movesLeft}. Both start in column 4, with the
  // computer one row up, and the moves left is the argument.
  EXPECT_EQ(newBoard(7), (Board{{5, 4}, {4, 4}, 7}));
}

// One turn from a board: the caller's key, the computer's digit, and what comes of it.
struct TurnCase {
  const char* what;
  Board before;
  char key;
  // The computer's move comes as a number rather than a character. It is always applied, even when
  // the caller's key is refused.
  int computerDigit;
  TurnOutcome outcome;
  Board after;
};
// A turn that is played or caught costs one move, and a refused one costs none. A catch is decided
// only by the final squares. For example, player (5,4) with '8' goes to (4,4) while computer (4,4)
// with 2 goes to (5,4): the two pass each other and the turn is Played. With 1 move left, a catch
// still wins, while a miss gives OutOfMoves at 0.
const TurnCase kTurns[] = {
    // The catch is judged where both stand after both moved.
    {"player steps onto the computer, which stays",
     {{5, 4}, {4, 4}, 10},
     '8',
     5,
     TurnOutcome::Caught,
     {{4, 4}, {4, 4}, 9}},
    {"computer steps onto the player, who stays",
     {{5, 4}, {4, 4}, 10},
     '5',
     2,
     TurnOutcome::Caught,
     {{5, 4}, {5, 4}, 9}},
    {"both step onto the same square",
     {{5, 4}, {4, 4}, 10},
     '4',
     1,
     TurnOutcome::Caught,
     {{5, 3}, {5, 3}, 9}},
    {"the two swap squares: a pass-through",
     {{5, 4}, {4, 4}, 10},
     '8',
     2,
     TurnOutcome::Played,
     {{4, 4}, {5, 4}, 9}},
    {"player steps onto the square the computer leaves",
     {{5, 4}, {4, 4}, 10},
     '8',
     8,
     TurnOutcome::Played,
     {{4, 4}, {3, 4}, 9}},
    {"player stays, computer moves away",
     {{5, 4}, {4, 4}, 10},
     '5',
     9,
     TurnOutcome::Played,
     {{5, 4}, {3, 5}, 9}},
    // The last move: a miss ends the round, a catch still wins it.
    {"last move misses", {{9, 9}, {0, 0}, 1}, '7', 3, TurnOutcome::OutOfMoves, {{8, 8}, {1, 1}, 0}},
    {"last move catches", {{2, 2}, {0, 0}, 1}, '7', 3, TurnOutcome::Caught, {{1, 1}, {1, 1}, 0}},
    {"next to last move", {{9, 9}, {0, 0}, 2}, '5', 5, TurnOutcome::Played, {{9, 9}, {0, 0}, 1}},
    // Refused keys leave the board, the moves left included, as it was.
    {"off the top edge", {{0, 4}, {4, 4}, 6}, '8', 5, TurnOutcome::Refused, {{0, 4}, {4, 4}, 6}},
    {"off the left edge", {{4, 0}, {0, 0}, 6}, '7', 5, TurnOutcome::Refused, {{4, 0}, {0, 0}, 6}},
    {"off the bottom right corner",
     {{9, 9}, {0, 0}, 6},
     '3',
     5,
     TurnOutcome::Refused,
     {{9, 9}, {0, 0}, 6}},
    {"off the right edge", {{3, 9}, {0, 0}, 6}, '6', 5, TurnOutcome::Refused, {{3, 9}, {0, 0}, 6}},
    {"off the bottom edge", {{9, 3}, {0, 0}, 6}, '1', 5, TurnOutcome::Refused, {{9, 3}, {0, 0}, 6}},
    {"a letter", {{5, 4}, {4, 4}, 6}, 'X', 5, TurnOutcome::Refused, {{5, 4}, {4, 4}, 6}},
    {"zero", {{5, 4}, {4, 4}, 6}, '0', 5, TurnOutcome::Refused, {{5, 4}, {4, 4}, 6}},
    {"no key", {{5, 4}, {4, 4}, 6}, '\0', 5, TurnOutcome::Refused, {{5, 4}, {4, 4}, 6}},
    // The computer may move along an edge the player is refused at.
    {"computer along the top edge",
     {{0, 4}, {0, 0}, 6},
     '2',
     6,
     TurnOutcome::Played,
     {{1, 4}, {0, 1}, 5}},
};

TEST(Turn, EachCase) {
  for (const TurnCase& c : kTurns) {
    SCOPED_TRACE(c.what);
    const Turn turn = playTurn(c.before, c.key, c.computerDigit);
    EXPECT_EQ(turn.outcome, c.outcome);
    EXPECT_EQ(turn.board, c.after);
  }
}

TEST(Turn, AComputerDigitOffTheBoardIsAFault) {
  struct Case {
    Square computer;
    int digit;
  };
  // The player's key '5' always stays, so only the computer's digit can be wrong. The cases step
  // off the corners, the top and the right edge, and use 0 and 10, which are not keypad digits.
  const Case cases[] = {{{0, 0}, 7}, {{0, 0}, 8}, {{9, 9}, 3},
                        {{4, 9}, 6}, {{4, 4}, 0}, {{4, 4}, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digit);
    const Board board{{5, 4}, c.computer, 5};
    EXPECT_THROW(playTurn(board, '5', c.digit), std::invalid_argument);
  }
}

// Every round lasts exactly its moves when nobody is caught: played until the last, which runs
// out.
TEST(Turn, ARoundWithoutACatchLastsItsMoves) {
  // Both sides stay still on every move ('5' and 5), so the starting squares one row apart never
  // meet. For round 7's 4 moves, the outcomes go Played, Played, Played, OutOfMoves, with the
  // moves left going 3, 2, 1, 0.
  for (int round = 1; round <= kLastRound; ++round) {
    SCOPED_TRACE(round);
    const int moves = roundValues(round).moves;
    Board board = newBoard(moves);
    for (int move = 1; move <= moves; ++move) {
      const Turn turn = playTurn(board, '5', 5);
      EXPECT_EQ(turn.outcome, move < moves ? TurnOutcome::Played : TurnOutcome::OutOfMoves)
          << "move " << move;
      EXPECT_EQ(turn.board.movesLeft, moves - move);
      board = turn.board;
    }
  }
}

}  // namespace
}  // namespace door
