// The round rules on their own: the keypad table, the edge rule on every edge and corner, and
// the computer's clock-seeded moves over every mm:ss of an hour.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

#include "door/game.h"
#include "door/session.h"
#include "platform/clock.h"

namespace door {
namespace {

TEST(MoveDelta, FollowsTheKeypad) {
  struct Case {
    char digit;
    int dRow, dCol;
  };
  const Case cases[] = {{'7', -1, -1}, {'8', -1, 0}, {'9', -1, 1}, {'4', 0, -1}, {'5', 0, 0},
                        {'6', 0, 1},   {'1', 1, -1}, {'2', 1, 0},  {'3', 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digit);
    EXPECT_EQ(moveDelta(c.digit).dRow, c.dRow);
    EXPECT_EQ(moveDelta(c.digit).dCol, c.dCol);
  }
}

// The digits allowed on each kind of square; the board is rows 6-15, columns 35-44.
struct EdgeCase {
  const char* where;
  int row, col;
  const char* allowed;
};
const EdgeCase kEdgeCases[] = {
    {"top left corner", 6, 35, "2356"},  {"top edge", 6, 39, "123456"},
    {"top right corner", 6, 44, "1245"}, {"left edge", 10, 35, "235689"},
    {"right edge", 10, 44, "124578"},    {"bottom left corner", 15, 35, "5689"},
    {"bottom edge", 15, 39, "456789"},   {"bottom right corner", 15, 44, "4578"},
    {"inside", 10, 39, "123456789"},     {"one in from the corner", 7, 36, "123456789"},
};

TEST(EdgeRule, EveryDigitOnEveryEdgeAndCorner) {
  for (const EdgeCase& c : kEdgeCases) {
    for (char d = '1'; d <= '9'; ++d) {
      const bool expected = std::string(c.allowed).find(d) != std::string::npos;
      EXPECT_EQ(moveAllowed(c.row, c.col, d), expected)
          << c.where << " (" << c.row << ", " << c.col << ") digit " << d;
    }
  }
}

TEST(EdgeRule, OnlyTheNineDigitsAreMoves) {
  for (char c : std::string("0Q q;\r")) EXPECT_FALSE(moveAllowed(10, 39, c)) << static_cast<int>(c);
}

TEST(EdgeRule, NoAllowedMoveLeavesTheBoard) {
  for (int row = 6; row <= 15; ++row)
    for (int col = 35; col <= 44; ++col)
      for (char d = '1'; d <= '9'; ++d) {
        const MoveDelta m = moveDelta(d);
        const bool staysOn =
            row + m.dRow >= 6 && row + m.dRow <= 15 && col + m.dCol >= 35 && col + m.dCol <= 44;
        EXPECT_EQ(moveAllowed(row, col, d), staysOn) << row << "," << col << " " << d;
      }
}

// A session with only what chooseComputerMove needs: a clock and the generator.
class ComputerMoveTest : public ::testing::Test {
 protected:
  ComputerMoveTest() { s.clock = &clock; }

  void setTime(int hour, int minute, int second) {
    clock.set(platform::WallTime{1991, 3, 14, hour, minute, second, 0});
  }
  int moveFrom(int row, int col) {
    s.game.computerRow = row;
    s.game.computerCol = col;
    s.game.computerMove = 0;
    chooseComputerMove(s);
    return s.game.computerMove;
  }
  // Counts of each digit (index 1..9) over every mm:ss of an hour.
  std::array<int, 10> countsOverAnHour(int row, int col) {
    std::array<int, 10> counts{};
    for (int m = 0; m < 60; ++m)
      for (int sec = 0; sec < 60; ++sec) {
        setTime(10, m, sec);
        const int d = moveFrom(row, col);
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
  for (const EdgeCase& c : kEdgeCases) {
    SCOPED_TRACE(c.where);
    const std::array<int, 10> counts = countsOverAnHour(c.row, c.col);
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
  const std::array<int, 10> counts = countsOverAnHour(6, 35);
  std::map<int, int> seen;
  for (int d = 1; d <= 9; ++d)
    if (counts[d] > 0) seen[d] = counts[d];
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_TRUE(seen.count(2) && seen.count(3) && seen.count(5) && seen.count(6));
}

TEST_F(ComputerMoveTest, SeededFromMinutesAndSecondsOnly) {
  for (int m : {0, 7, 59})
    for (int sec : {0, 31, 59}) {
      setTime(9, m, sec);
      const int first = moveFrom(10, 39);
      // Another hour, a used-up generator and a fraction of a second change nothing.
      s.random.discard(12345);
      clock.set(platform::WallTime{1991, 3, 14, 23, m, sec, 0.75});
      EXPECT_EQ(moveFrom(10, 39), first) << m << ":" << sec;
    }
}

TEST_F(ComputerMoveTest, DifferentSecondsGiveDifferentMoves) {
  // Re-seeding from the clock must actually depend on it.
  std::map<int, int> seen;
  for (int sec = 0; sec < 60; ++sec) {
    setTime(10, 0, sec);
    ++seen[moveFrom(10, 39)];
  }
  EXPECT_EQ(seen.size(), 9u);
}

}  // namespace
}  // namespace door
