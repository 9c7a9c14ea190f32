// The computer's moves: only those the edge rule allows from each kind of square, each about
// as often over every second of an hour; re-seeded from the clock's mm:ss, keyed with a secret
// drawn once per visit and the number of moves before, so a caller who knows the time cannot
// know the move.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "door/foundation/session.h"
#include "door/game/computer_move.h"
#include "platform/clock.h"

namespace door {
namespace {

// The kinds of square, with the digits the computer's piece may play from each.
struct SquareCase {
  const char* where;
  Square square;
  const char* allowed;
};
const SquareCase kSquares[] = {
    {"top left corner", {0, 0}, "2356"},  {"top edge", {0, 4}, "123456"},
    {"top right corner", {0, 9}, "1245"}, {"left edge", {4, 0}, "235689"},
    {"right edge", {4, 9}, "124578"},     {"bottom left corner", {9, 0}, "5689"},
    {"bottom edge", {9, 4}, "456789"},    {"bottom right corner", {9, 9}, "4578"},
    {"inside", {4, 4}, "123456789"},      {"one in from the corner", {1, 1}, "123456789"},
};

// A session with only what chooseComputerMove needs: a clock, the generator and, so that the
// moves repeat from run to run, a move key of the test's own.
class ComputerMoveTest : public ::testing::Test {
 protected:
  ComputerMoveTest() {
    s.clock = &clock;
    s.moveKey = std::array<std::uint32_t, 4>{0x5eed0001, 0x5eed0002, 0x5eed0003, 0x5eed0004};
  }

  void setTime(int hour, int minute, int second) {
    clock.set(platform::WallTime{1991, 3, 14, hour, minute, second, 0});
  }
  int moveFrom(Square from) { return chooseComputerMove(s, from); }
  // Counts of each digit (index 1..9) over every mm:ss of an hour.
  std::array<int, 10> countsOverAnHour(Square from) {
    std::array<int, 10> counts{};
    for (int m = 0; m < 60; ++m)
      for (int sec = 0; sec < 60; ++sec) {
        setTime(10, m, sec);
        const int d = moveFrom(from);
        if (d < 1 || d > 9) {
          ADD_FAILURE() << "digit " << d << " at " << m << ":" << sec;
          continue;
        }
        ++counts[d];
      }
    return counts;
  }

  platform::ManualClock clock{platform::WallTime{}};
  DoorSession s;
};

TEST_F(ComputerMoveTest, NeverLeavesTheBoardAndUsesEveryAllowedDigit) {
  for (const SquareCase& c : kSquares) {
    SCOPED_TRACE(c.where);
    const std::array<int, 10> counts = countsOverAnHour(c.square);
    const std::string allowed = c.allowed;
    for (char d = '1'; d <= '9'; ++d) {
      const int n = counts[d - '0'];
      if (allowed.find(d) == std::string::npos) {
        EXPECT_EQ(n, 0) << "refused digit " << d << " was chosen";
      } else {
        // 3600 draws shared evenly: a loose band that still catches a biased fallback.
        const double even = 3600.0 / allowed.size();
        EXPECT_GT(n, even * 0.8) << "digit " << d;
        EXPECT_LT(n, even * 1.2) << "digit " << d;
      }
    }
  }
}

TEST_F(ComputerMoveTest, FromTheTopLeftCornerOnlyTwoThreeFiveAndSix) {
  const std::array<int, 10> counts = countsOverAnHour({0, 0});
  std::map<int, int> seen;
  for (int d = 1; d <= 9; ++d)
    if (counts[d] > 0) seen[d] = counts[d];
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_TRUE(seen.count(2) && seen.count(3) && seen.count(5) && seen.count(6));
}

TEST_F(ComputerMoveTest, SeededFromMinutesSecondsTheKeyAndTheCountOnly) {
  for (int m : {0, 7, 59})
    for (int sec : {0, 31, 59}) {
      setTime(9, m, sec);
      s.computerMovesChosen = 17;
      const int first = moveFrom(kComputerStart);
      EXPECT_EQ(s.computerMovesChosen, 18u) << "each move counts";
      // Another hour, a used-up generator and a fraction of a second change nothing.
      s.random.discard(12345);
      clock.set(platform::WallTime{1991, 3, 14, 23, m, sec, 0.75});
      s.computerMovesChosen = 17;
      EXPECT_EQ(moveFrom(kComputerStart), first) << m << ":" << sec;
    }
}

TEST_F(ComputerMoveTest, DifferentSecondsGiveDifferentMoves) {
  // Re-seeding from the clock must actually depend on it.
  std::map<int, int> seen;
  for (int sec = 0; sec < 60; ++sec) {
    setTime(10, 0, sec);
    s.computerMovesChosen = 0;
    ++seen[moveFrom(kComputerStart)];
  }
  EXPECT_EQ(seen.size(), 9u);
}

// Moves from the middle of the board, all at one instant, n of them.
std::vector<int> movesAtOneInstant(DoorSession& s, int n) {
  std::vector<int> moves;
  for (int i = 0; i < n; ++i) {
    moves.push_back(chooseComputerMove(s, kComputerStart));
  }
  return moves;
}

// Answering within one second must not replay the move before: the count moves the generator
// on, so even the state it was seeded to differs.
TEST_F(ComputerMoveTest, TwoMovesInOneSecondAreDrawnFromDifferentStates) {
  setTime(10, 20, 30);
  moveFrom(kComputerStart);
  const std::mt19937 first = s.random;
  moveFrom(kComputerStart);
  EXPECT_NE(s.random, first);
  std::map<int, int> seen;
  for (int move : movesAtOneInstant(s, 20)) ++seen[move];
  EXPECT_GT(seen.size(), 1u) << "twenty moves in one second all alike";
}

TEST_F(ComputerMoveTest, AnotherKeyGivesOtherMoves) {
  setTime(10, 20, 30);
  const std::vector<int> first = movesAtOneInstant(s, 20);
  s.moveKey = std::array<std::uint32_t, 4>{0x5eed0001, 0x5eed0002, 0x5eed0003, 0x5eed0005};
  s.computerMovesChosen = 0;
  EXPECT_NE(movesAtOneInstant(s, 20), first);
}

// Two visits at the same instant answering alike: with a key of its own from the system, each
// sees its own moves (twenty alike would be a chance of one in 9^20).
TEST(ComputerMove, TwoVisitsAtTheSameInstantSeeDifferentMoves) {
  platform::ManualClock clock{platform::WallTime{1991, 3, 14, 10, 20, 30, 0}};
  DoorSession first, second;
  first.clock = second.clock = &clock;
  const std::vector<int> seenFirst = movesAtOneInstant(first, 20);
  const std::vector<int> seenSecond = movesAtOneInstant(second, 20);
  EXPECT_NE(seenFirst, seenSecond);
  ASSERT_TRUE(first.moveKey && second.moveKey) << "the key is drawn at the first move";
  EXPECT_NE(*first.moveKey, *second.moveKey);
  // Drawn once: the visit keeps it for every later move.
  const std::array<std::uint32_t, 4> key = *first.moveKey;
  movesAtOneInstant(first, 3);
  EXPECT_EQ(*first.moveKey, key);
}

// With the system's key, every digit a square allows still comes up and no other: a loose look
// at the spread, not a statistical test.
TEST(ComputerMove, WithTheSystemsKeyEveryAllowedDigitStillComes) {
  for (const SquareCase& c : kSquares) {
    SCOPED_TRACE(c.where);
    platform::ManualClock clock{platform::WallTime{}};
    DoorSession s;
    s.clock = &clock;
    std::array<int, 10> counts{};
    for (int i = 0; i < 3600; ++i) {
      clock.set(platform::WallTime{1991, 3, 14, 10, i / 60 % 60, i % 60, 0});
      const int d = chooseComputerMove(s, c.square);
      ASSERT_GE(d, 1);
      ASSERT_LE(d, 9);
      ++counts[d];
    }
    const std::string allowed = c.allowed;
    for (char d = '1'; d <= '9'; ++d) {
      if (allowed.find(d) == std::string::npos)
        EXPECT_EQ(counts[d - '0'], 0) << "refused digit " << d;
      else
        EXPECT_GT(counts[d - '0'], 0) << "digit " << d << " never came";
    }
  }
}

}  // namespace
}  // namespace door
