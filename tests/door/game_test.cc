// Whole games against a scripted caller on the fake line, with the clock standing still and
// the visit's move key set by the test, so that the computer's moves are known: each is drawn
// from the key, the clock's mm:ss and the number of moves before it. A test picks a key under
// which the computer does what its script needs (stays put, keeps away, can be caught).
#include "door/game/game.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/text.h"
#include "door/foundation/session.h"
#include "door/game/board.h"
#include "door/game/computer_move.h"
#include "door/game/game_screens.h"
#include "tests/door/door_harness.h"
#include "tests/support/received.h"

namespace door {
namespace {

using test_support::occurrences;
using testing::DoorHarness;
using testing::screenRow;

// The caller's colour sequences, as the game sends them.
const std::string kGreen = "\x1b[0;32;40m";
const std::string kRed = "\x1b[0;31;40m";
const std::string kMagenta = "\x1b[0;35;40m";
const std::string kLightBlue = "\x1b[1;34;40m";
const std::string kLightGreen = "\x1b[1;32;40m";
const std::string kYellow = "\x1b[1;33;40m";
const std::string kBrightWhite = "\x1b[1;37;40m";
const std::string kCrLf = "\r\n";
const std::string kPlayer = "\x01";
const std::string kComputer = "\x02";

std::string at(int row, int col) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

using MoveKey = std::array<std::uint32_t, 4>;

// The instant most games are played at, the clock standing still.
const platform::WallTime kGameTime{1991, 3, 14, 10, 0, 0, 0};

// Where the computer stands after each of its next n moves of a round, as the door draws them
// under key at time t once `before` moves have been chosen in the visit.
std::vector<Square> computerPath(const MoveKey& key, const platform::WallTime& t,
                                 std::uint32_t before, int n) {
  platform::ManualClock clock(t);
  DoorSession s;
  s.clock = &clock;
  s.moveKey = key;
  s.computerMovesChosen = before;
  Square square = kComputerStart;
  std::vector<Square> path;
  for (int i = 0; i < n; ++i) {
    const MoveDelta d = moveDelta(static_cast<char>('0' + chooseComputerMove(s, square)));
    square = {square.row + d.dRow, square.column + d.dCol};
    path.push_back(square);
  }
  return path;
}

// The computer's first move of a round (a digit), with `before` moves chosen in the visit.
int firstComputerMove(const MoveKey& key, const platform::WallTime& t, std::uint32_t before) {
  const Square to = computerPath(key, t, before, 1)[0];
  for (char d = '1'; d <= '9'; ++d) {
    const MoveDelta m = moveDelta(d);
    if (kComputerStart.row + m.dRow == to.row && kComputerStart.column + m.dCol == to.column)
      return d - '0';
  }
  return 0;
}

// The keypad digit that moves a piece from one square to a neighbouring one (or 5 to stay);
// 0 when the squares are further apart.
char digitFromTo(Square from, Square to) {
  for (char d = '1'; d <= '9'; ++d) {
    const MoveDelta m = moveDelta(d);
    if (from.row + m.dRow == to.row && from.column + m.dCol == to.column) return d;
  }
  return 0;
}

// Whether the computer, moving along its path, ever ends a move on the player's square.
bool catches(const std::vector<Square>& computer, const std::vector<Square>& player) {
  for (std::size_t i = 0; i < computer.size() && i < player.size(); ++i)
    if (computer[i] == player[i]) return true;
  return false;
}

// The player's squares after each move of a script of digits, from the start of a round.
std::vector<Square> playerPath(const std::string& digits) {
  std::vector<Square> path;
  Square at = kPlayerStart;
  for (char d : digits) {
    const MoveDelta m = moveDelta(d);
    at = {at.row + m.dRow, at.column + m.dCol};
    path.push_back(at);
  }
  return path;
}

// The first of the test's keys for which the computer does what wanted asks.
MoveKey keyWhere(const std::function<bool(const MoveKey&)>& wanted) {
  for (std::uint32_t k = 1; k <= 100000; ++k) {
    const MoveKey key{k, 0x5eed, 0, 0};
    if (wanted(key)) return key;
  }
  ADD_FAILURE() << "no key makes the computer play as the test needs";
  return {};
}

// A key under which the computer's first move of the game is digit.
MoveKey keyWhereComputerOpensWith(int digit) {
  return keyWhere([&](const MoveKey& k) { return firstComputerMove(k, kGameTime, 0) == digit; });
}

// A key under which the computer never lands on the player, whose moves in the rounds (a script
// of digits each) are given; rounds follow each other in one visit.
MoveKey keyWhereComputerMisses(const std::vector<std::string>& rounds) {
  return keyWhere([&](const MoveKey& k) {
    std::uint32_t before = 0;
    for (const std::string& digits : rounds) {
      const int n = static_cast<int>(digits.size());
      if (catches(computerPath(k, kGameTime, before, n), playerPath(digits))) return false;
      before += static_cast<std::uint32_t>(n);
    }
    return true;
  });
}

// A key under which the player catches the computer with the first move of each of `rounds`
// rounds (the computer's first move leaves it next to the player's start); the player's digits.
std::pair<MoveKey, std::string> keyWhereEachRoundIsWonAtOnce(int rounds) {
  std::string digits;
  const MoveKey key = keyWhere([&](const MoveKey& k) {
    digits.clear();
    for (int r = 0; r < rounds; ++r) {
      const char d = digitFromTo(kPlayerStart, computerPath(k, kGameTime, r, 1)[0]);
      if (d == 0) return false;
      digits += d;
    }
    return true;
  });
  return {key, digits};
}

// What follows the end of a game: no score list, Enter at the farewell.
const std::string kAfterGame = "N\r\r";

// One visit that goes straight into a game. The caller has an entry this month with $2,500;
// last month's leader is someone else. The table is the one the score file held.
class GameVisit {
 public:
  void start(platform::WallTime at, const MoveKey& key, bool colour = true) {
    h.clock.set(at);
    h.writeFile("SKAMP.SCO", "\"Old Leader\",9000\r\n\"Ann Caller\",2500,\"03-02-1991\"\r\n");
    testing::VisitOptions options;
    options.colour = colour;
    h.startCaller(options);
    s.scores.highScorerName = "Old Leader";
    s.scores.highScore = 9000;
    s.scores.records = {ScoreRecord{s.callerName, 2500, "03-02-1991"}};
    s.scores.playerIndex = 0;
    s.scores.playerFound = true;
    s.accountBalance = 2500;
    s.moveKey = key;
  }
  void start(const MoveKey& key) { start(kGameTime, key); }
  // Types the caller's whole script, then plays; true when the game ended the program.
  bool play(const std::string& script) {
    h.caller.type(script);
    return h.endsProgram([&] {
      playGame(s);
      finishGame(s);
    });
  }
  // The caller's line of SKAMP.SCO, after the high scorer's.
  std::string savedEntry() {
    const std::string file = h.readFile("SKAMP.SCO");
    const auto p = file.find(kCrLf);
    return p == std::string::npos ? file : file.substr(p + 2);
  }
  std::string received() { return h.caller.received(); }

  DoorHarness h;
  DoorSession& s = h.s;
};

class GameTest : public ::testing::Test {
 protected:
  GameVisit v;
  DoorSession& s = v.s;
  DoorHarness& h = v.h;
};

TEST_F(GameTest, BoardAndStatusFieldsReachTheCallerExactly) {
  v.start(kGameTime, MoveKey{});
  s.accountBalance = 1234567;
  s.game = GameState{};
  s.game.round = 1;
  s.game.catchValue = 1000;
  s.game.movesAllowed = 10;
  s.game.board.movesLeft = 10;
  h.caller.clearReceived();
  drawBoard(s);
  drawRoundStatus(s);

  const std::string block(1, '\xdb'), shade(1, '\xb2');
  std::string expected;
  expected += at(4, 32) + kLightGreen + std::string(16, '\xdb') + kCrLf;
  const std::string inner =
      kLightGreen + block + kGreen + std::string(14, '\xb2') + kLightGreen + block + kCrLf;
  expected += at(5, 32) + inner;
  for (int row = 6; row <= 15; ++row)
    expected += at(row, 32) + kLightGreen + block + kGreen + shade + kBrightWhite + " .......... " +
                kGreen + shade + kLightGreen + block + kCrLf;
  expected += at(16, 32) + inner;
  expected += at(17, 32) + kLightGreen + std::string(16, '\xdb') + kCrLf;
  expected += at(11, 5) + kLightBlue + kPlayer + kBrightWhite + " = Ann Caller" + kCrLf;
  expected += at(11, 55) + kRed + kComputer + kBrightWhite + " = Computer" + kCrLf;
  expected += at(1, 5) + kBrightWhite + "Round: " + kLightBlue + "1" + kCrLf;
  expected += at(1, 50) + kBrightWhite + "Account: " + kLightGreen + "$1,234,567" + kCrLf;
  expected += at(2, 5) + kBrightWhite + "Catch Value This Round: " + kGreen + "$1,000" + kCrLf;
  expected += at(3, 5) + kBrightWhite + "Moves Allowed/Left This Round: " + kYellow + "10" +
              kBrightWhite + "/" + kYellow + "10" + kCrLf;
  expected += at(3, 50) + kBrightWhite + "Score This Game: " + kMagenta + "$0" + kCrLf;
  EXPECT_EQ(h.caller.received(), expected);

  // The local screen: frame, squares, legend with the name from column 9, and the moves field
  // whose left figure starts in column 39 in round 1.
  const platform::Screen& screen = s.console->screen;
  EXPECT_EQ(screen.cell(4, 32), (platform::Cell{219, 10, 0}));
  EXPECT_EQ(screen.cell(5, 33), (platform::Cell{178, 2, 0}));
  EXPECT_EQ(screen.cell(6, 35), (platform::Cell{'.', 15, 0}));
  EXPECT_EQ(screen.cell(15, 44), (platform::Cell{'.', 15, 0}));
  EXPECT_EQ(screen.cell(17, 47), (platform::Cell{219, 10, 0}));
  EXPECT_EQ(screen.cell(11, 5), (platform::Cell{1, 9, 0}));
  EXPECT_EQ(screenRow(s, 11).substr(8, 10), "Ann Caller");
  EXPECT_EQ(screen.cell(11, 55), (platform::Cell{2, 4, 0}));
  EXPECT_EQ(screenRow(s, 3).substr(35, 5), "10/10");
  EXPECT_EQ(screen.cell(3, 39), (platform::Cell{'1', 14, 0}));
  EXPECT_EQ(screenRow(s, 1).substr(49, 19), "Account: $1,234,567");
}

TEST_F(GameTest, PlainCallerGetsPositionsWithoutEscape) {
  v.start(kGameTime, MoveKey{}, /*colour=*/false);
  h.caller.clearReceived();
  drawBoard(s);
  const std::string received = h.caller.received();
  EXPECT_EQ(received.substr(0, 6 + 16 + 2), "[4;32H" + std::string(16, '\xdb') + kCrLf);
  EXPECT_EQ(received.find('\x1b'), std::string::npos);
}

// The first move of round 1 from the start (the computer just above the player): the catch is
// judged where both pieces stand after both have moved.
struct FirstMoveCase {
  const char* what;
  int computerDigit;
  char playerDigit;
  bool caught;
};
const FirstMoveCase kFirstMoves[] = {
    {"player steps onto the computer, which stays", 5, '8', true},
    {"computer steps onto the player, who stays", 2, '5', true},
    {"both step onto the same square", 1, '4', true},
    {"the two swap squares: a pass-through", 2, '8', false},
    {"player steps onto the square the computer leaves", 8, '8', false},
    {"player stays, computer moves away", 9, '5', false},
};

TEST(GameRound, CatchIsJudgedAfterBothPiecesMoved) {
  for (const FirstMoveCase& c : kFirstMoves) {
    SCOPED_TRACE(c.what);
    GameVisit visit;  // each case is a visit of its own
    visit.start(keyWhereComputerOpensWith(c.computerDigit));
    const GameState& g = visit.s.game;

    std::string script = std::string(1, c.playerDigit) + "\r";
    // Caught: Enter on the board, Enter on the won screen, no other round.
    script += c.caught ? "\r\rN\r" : "Q\r";
    ASSERT_TRUE(visit.play(script + kAfterGame));

    const MoveDelta p = moveDelta(c.playerDigit);
    const MoveDelta k = moveDelta(static_cast<char>('0' + c.computerDigit));
    EXPECT_EQ(g.board.player, (Square{kPlayerStart.row + p.dRow, kPlayerStart.column + p.dCol}));
    EXPECT_EQ(g.board.computer,
              (Square{kComputerStart.row + k.dRow, kComputerStart.column + k.dCol}));
    EXPECT_EQ(visit.s.accountBalance, c.caught ? 3500 : 2500);
    EXPECT_EQ(g.gameScore, c.caught ? 1000 : 0);
    EXPECT_EQ(visit.savedEntry(), c.caught ? "\"Ann Caller\",3500,\"03-14-1991\"\r\n"
                                           : "\"Ann Caller\",2500,\"03-14-1991\"\r\n");
    const std::string received = visit.received();
    EXPECT_EQ(occurrences(received, "You caught the computer!  "), c.caught ? 1 : 0);
    EXPECT_EQ(occurrences(received, "You missed the computer!  "), 0);
  }
}

// A round on its own returns what it pays; the account and the game's score are the game's
// to change.
TEST(GameRound, ARoundReturnsItsPayoutAndLeavesTheAccountAlone) {
  struct Case {
    const char* what;
    RoundEnd end;
    long payout;
  };
  const Case cases[] = {{"won at once", RoundEnd::Won, 1000},
                        {"ten moves without a catch", RoundEnd::Lost, 0},
                        {"quit at the first move", RoundEnd::Quit, 0}};
  const std::string missing = "2222555555";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameVisit visit;
    std::string script;
    if (c.end == RoundEnd::Won) {
      const auto [key, digits] = keyWhereEachRoundIsWonAtOnce(1);
      visit.start(key);
      script = digits + "\r\r\r";  // the move, Enter on the board, Enter on the won screen
    } else if (c.end == RoundEnd::Lost) {
      visit.start(keyWhereComputerMisses({missing}));
      for (char d : missing) script += std::string(1, d) + "\r";
      script += "\r";
    } else {
      visit.start(MoveKey{});
      script = "Q\r";
    }
    GameState& g = visit.s.game;
    g.round = 1;
    g.catchValue = 1000;
    g.movesAllowed = 10;
    g.board.movesLeft = 10;
    visit.h.caller.type(script);
    const RoundResult result = playRound(visit.s);
    EXPECT_EQ(result.end, c.end);
    EXPECT_EQ(result.payout, c.payout);
    EXPECT_EQ(visit.s.accountBalance, 2500);
    EXPECT_EQ(g.gameScore, 0);
  }
}

TEST_F(GameTest, OneMoveSendsOnlyWhatChanged) {
  // The computer moves down while the player moves up: the two swap squares.
  v.start(keyWhereComputerOpensWith(2));
  ASSERT_TRUE(v.play("8\rQ\r" + kAfterGame));
  const std::string received = h.caller.received();
  const std::string afterAnswer = "]uit). " + kYellow + "8" + kCrLf;
  const auto from = received.find(afterAnswer);
  ASSERT_NE(from, std::string::npos);
  const auto begin = from + afterAnswer.size();
  const auto end = received.find(at(19, 28), begin);
  ASSERT_NE(end, std::string::npos);
  const std::string blanks(79, ' ');
  EXPECT_EQ(received.substr(begin, end - begin),
            at(11, 39) + kBrightWhite + "." + kCrLf + at(10, 39) + kLightBlue + kPlayer + kCrLf +
                at(10, 39) + kBrightWhite + "." + kCrLf + at(11, 39) + kRed + kComputer + kCrLf +
                at(10, 39) + kLightBlue + kPlayer + kCrLf +  // the player's piece once more
                at(3, 39) + "  " + kCrLf + at(3, 39) + kYellow + "9" + kCrLf +  // moves left
                at(19, 1) + blanks + kCrLf + blanks + kCrLf);
}

TEST_F(GameTest, CatchOnTheLastMoveWinsAndNDeclinesRoundTwo) {
  // Nine moves in place, out of the computer's way, then onto it with the tenth and last.
  char last = 0;
  v.start(keyWhere([&](const MoveKey& k) {
    const std::vector<Square> computer = computerPath(k, kGameTime, 0, 10);
    if (catches(computer, playerPath("555555555"))) return false;
    last = digitFromTo(kPlayerStart, computer[9]);
    return last != 0;
  }));
  std::string script;
  for (int i = 0; i < 9; ++i) script += "5\r";
  script += std::string(1, last) + "\r";
  script += "\r\r";  // Enter on the board, Enter on the won screen
  script += "n\r";   // no second round
  ASSERT_TRUE(v.play(script + kAfterGame));

  EXPECT_EQ(s.accountBalance, 3500);
  EXPECT_EQ(s.game.gameScore, 1000);
  // Round 2's values are set before the question, so the declined round is never played.
  EXPECT_EQ(s.game.round, 2);
  EXPECT_EQ(s.game.catchValue, 5000);
  EXPECT_EQ(s.game.board.movesLeft, 9);
  EXPECT_EQ(v.savedEntry(), "\"Ann Caller\",3500,\"03-14-1991\"\r\n");
  EXPECT_EQ(h.readFile("SKAMP.SCO").substr(0, 18), "\"Old Leader\",9000\r");

  const std::string received = h.caller.received();
  // The caught position waits for Enter on the board, before the won screen.
  const auto won = received.find("You caught the computer!  ");
  ASSERT_NE(won, std::string::npos);
  const auto boardPause = received.rfind(at(22, 5), won);
  ASSERT_NE(boardPause, std::string::npos);
  EXPECT_NE(received.find("Press [", boardPause), std::string::npos);
  EXPECT_GT(received.rfind("\x0c", won), boardPause);
  EXPECT_EQ(occurrences(received, "Play another round ("), 1);
  EXPECT_EQ(occurrences(received, "Game complete.  Do you wish to see the scores ("), 1);
}

TEST_F(GameTest, MissOnTheLastMoveGoesStraightToTheLostScreen) {
  v.start(keyWhereComputerMisses({"2222555555"}));
  // Down to the bottom edge and wait there: ten moves, never where the computer lands.
  ASSERT_TRUE(v.play("2\r2\r2\r2\r5\r5\r5\r5\r5\r5\r\rN\r" + kAfterGame));
  EXPECT_EQ(s.accountBalance, 2500);
  EXPECT_EQ(s.game.board.player.row, kBoardSize - 1);
  const std::string received = h.caller.received();
  const auto lost = received.find("You missed the computer!  ");
  ASSERT_NE(lost, std::string::npos);
  EXPECT_EQ(received.substr(0, lost).find("Press ["), std::string::npos);
  EXPECT_EQ(v.savedEntry(), "\"Ann Caller\",2500,\"03-14-1991\"\r\n");
}

TEST_F(GameTest, QuitInRoundOneBeforeAnyMove) {
  v.start(MoveKey{});
  ASSERT_TRUE(v.play("q\r" + kAfterGame));
  EXPECT_EQ(s.game.round, 1);
  EXPECT_EQ(s.game.board.movesLeft, 10);
  EXPECT_EQ(s.accountBalance, 2500);
  EXPECT_EQ(v.savedEntry(), "\"Ann Caller\",2500,\"03-14-1991\"\r\n");
  const std::string received = h.caller.received();
  EXPECT_EQ(occurrences(received, "Play another round ("), 0);
  EXPECT_EQ(occurrences(received, "Game complete.  Do you wish to see the scores ("), 1);
}

TEST_F(GameTest, RefusedAnswersUseNoMove) {
  const MoveKey key = keyWhereComputerMisses({"22229"});
  v.start(key);
  // Four moves down to the bottom edge, then answers that are refused there or anywhere,
  // typed one per line, then one good move and Q.
  std::string script = "2\r2\r2\r2\r";
  const char* refused[] = {"2", "1", "3", "x", "55", " 5", "5 ", "", "0", "QQ"};
  for (const char* answer : refused) script += std::string(answer) + "\r";
  script += "9\rQ\r";
  ASSERT_TRUE(v.play(script + kAfterGame));

  EXPECT_EQ(s.game.board.movesLeft, 5);  // 4 moves, every refusal free, then 9
  EXPECT_EQ(s.game.board.player, (Square{8, 5}));
  // Five moves of the computer's, none of them redrawn for a refusal.
  EXPECT_EQ(s.game.board.computer, computerPath(key, kGameTime, 0, 5)[4]);
  EXPECT_EQ(s.computerMovesChosen, 6u) << "five moves, and the one Q cut short";
  EXPECT_EQ(occurrences(h.caller.received(), "\x07"), 10);
}

TEST_F(GameTest, MovesTypedAheadAreJudgedOnePerPrompt) {
  v.start(keyWhereComputerMisses({"2222555555"}));
  // The fifth 2 is refused at the bottom edge and uses no move; six 5s finish the round.
  ASSERT_TRUE(v.play("2;2;2;2;2;5;5;5;5;5;5\r\rN\r" + kAfterGame));
  EXPECT_EQ(s.game.round, 2);
  EXPECT_EQ(s.game.board.player.row, kBoardSize - 1);
  const std::string received = h.caller.received();
  EXPECT_EQ(occurrences(received, "\x07"), 1);
  EXPECT_EQ(occurrences(received, "You missed the computer!  "), 1);
  // Each queued answer is echoed after its own prompt.
  EXPECT_EQ(occurrences(received, "]uit). " + kYellow), 11);
}

// Seven rounds with the same plan each round; after round 7 the game ends without a question.
struct SevenRoundsCase {
  const char* what;
  bool win;
  double balance;
};

TEST(GameRound, GameEndsAfterRoundSevenWithoutAQuestion) {
  const SevenRoundsCase cases[] = {{"every round won at once", true, 2500 + 1666000},
                                   {"every round lost", false, 2500}};
  for (const SevenRoundsCase& c : cases) {
    SCOPED_TRACE(c.what);
    GameVisit visit;
    const GameState& g = visit.s.game;

    const int moves[] = {0, 10, 9, 8, 7, 6, 5, 4};
    // Lost: down to the bottom edge, then in place; won: onto the computer at once.
    std::vector<std::string> lostRounds;
    for (int round = 1; round <= 7; ++round)
      lostRounds.push_back("2222" + std::string(moves[round] - 4, '5'));
    const auto [winningKey, winningDigits] = keyWhereEachRoundIsWonAtOnce(7);
    visit.start(c.win ? winningKey : keyWhereComputerMisses(lostRounds));
    std::string script;
    for (int round = 1; round <= 7; ++round) {
      if (c.win) {
        script += std::string(1, winningDigits[round - 1]) + "\r\r\r";
      } else {
        for (char d : lostRounds[round - 1]) script += std::string(1, d) + "\r";
        script += "\r";
      }
      if (round < 7) script += "Y\r";
    }
    ASSERT_TRUE(visit.play(script + kAfterGame));

    EXPECT_EQ(g.round, 8);
    EXPECT_EQ(visit.s.accountBalance, c.balance);
    EXPECT_EQ(g.gameScore, c.balance - 2500);
    const std::string received = visit.received();
    EXPECT_EQ(occurrences(received, "Play another round ("), 6);
    EXPECT_EQ(occurrences(received, "Game complete.  Do you wish to see the scores ("), 1);
    EXPECT_EQ(occurrences(received, "\x07"), 0);
    // Round 7's board: $1,000,000 to win with 4 moves, the figure in column 38.
    EXPECT_NE(received.find("Catch Value This Round: " + kGreen + "$1,000,000"), std::string::npos);
    EXPECT_NE(received.find("Moves Allowed/Left This Round: " + kYellow + "4" + kBrightWhite + "/" +
                            kYellow + "4"),
              std::string::npos);
    if (!c.win) {
      EXPECT_NE(received.find(at(3, 38) + "  "), std::string::npos);
    }
    EXPECT_EQ(visit.savedEntry(),
              "\"Ann Caller\"," + common::numberText(c.balance) + ",\"03-14-1991\"\r\n");
  }
}

TEST_F(GameTest, AnotherRoundAndSeeScoresRepeatOnWrongAnswers) {
  const auto [key, digits] = keyWhereEachRoundIsWonAtOnce(1);
  v.start(key);
  // Won at once; "x" and "" at the round question, then "y"; round 2 quit; "maybe" at the
  // scores question.
  ASSERT_TRUE(v.play(digits + "\r\r\rx\r\ry\rq\rmaybe\r" + kAfterGame));
  EXPECT_EQ(s.game.round, 2);
  const std::string received = h.caller.received();
  EXPECT_EQ(occurrences(received, "Play another round ("), 3);
  EXPECT_EQ(occurrences(received, at(11, 1) + std::string(79, ' ')), 2);
  EXPECT_EQ(occurrences(received, "Game complete.  Do you wish to see the scores ("), 2);
  EXPECT_EQ(occurrences(received, at(12, 68) + std::string(11, ' ')), 1);
  EXPECT_EQ(occurrences(received, "\x07"), 3);
  // Round 2's board shows the account with round 1's catch and 9/9.
  EXPECT_NE(received.find("Account: " + kLightGreen + "$3,500"), std::string::npos);
  EXPECT_NE(received.find("Round: " + kLightBlue + "2"), std::string::npos);
}

// A clock on which no time passes while the door waits, but which is set on by `seconds` (across
// midnight here) as the first wait begins: an answer that keeps the door waiting, with the
// clock's mm:ss moved meanwhile and no input time-out.
class ClockSetOnAtTheFirstWait : public platform::ManualClock {
 public:
  ClockSetOnAtTheFirstWait(platform::WallTime start, double seconds)
      : ManualClock(start), seconds_(seconds) {}
  void advance(double) override {
    stepWall(seconds_);
    seconds_ = 0;
    std::lock_guard<std::mutex> lock(mutex_);
    waited_ = true;
    waitedNow_.notify_all();
  }
  // From another thread: waits (up to 20 s) until the door has waited with nothing to read.
  bool awaitFirstWait() {
    std::unique_lock<std::mutex> lock(mutex_);
    return waitedNow_.wait_for(lock, std::chrono::seconds(20), [&] { return waited_; });
  }

 private:
  double seconds_;
  std::mutex mutex_;
  std::condition_variable waitedNow_;
  bool waited_ = false;
};

// The computer's move is chosen when the turn begins: an answer during which the clock moves on
// (here it is set on across midnight) and refused answers before it do not change it.
TEST_F(GameTest, ComputerMoveIsChosenBeforeTheAnswer) {
  platform::WallTime before{1991, 3, 14, 23, 58, 0, 0};
  const MoveKey key{0x5eed, 1, 2, 3};
  // A start second whose move differs from any drawn where the clock lands, 301 seconds later
  // (00:03:01 + second), whether as the visit's first move or its second.
  auto at = [](int seconds) {
    return platform::WallTime{1991, 3, 15, 0, seconds / 60, seconds % 60, 0};
  };
  int second = 0;
  for (; second < 60; ++second) {
    before.second = second;
    const int chosen = firstComputerMove(key, before, 0);
    if (chosen != firstComputerMove(key, at(181 + second), 0) &&
        chosen != firstComputerMove(key, at(181 + second), 1))
      break;
  }
  ASSERT_LT(second, 60);
  before.second = second;
  v.start(before, key);
  ClockSetOnAtTheFirstWait clock(before, 301);
  s.clock = &clock;
  const int chosen = firstComputerMove(key, before, 0);

  h.caller.type("x;55; 5;\r");  // four refused answers, then nothing for a while
  bool prompted = false, waited = false;
  std::thread late([&] {
    // Once the fifth prompt is out and the door has waited with nothing to read.
    prompted = h.caller.awaitReceived("Enter your move human!!!!", 5);
    waited = clock.awaitFirstWait();
    h.caller.type("5\rQ\r" + kAfterGame);
  });
  const bool ended = h.endsProgram([&] {
    playGame(s);
    finishGame(s);
  });
  late.join();
  EXPECT_TRUE(prompted);
  EXPECT_TRUE(waited);
  ASSERT_TRUE(ended);

  EXPECT_NE(clock.dateText(), "03-14-1991") << "the clock was not set on across midnight";
  const MoveDelta k = moveDelta(static_cast<char>('0' + chosen));
  EXPECT_EQ(s.game.board.computer,
            (Square{kComputerStart.row + k.dRow, kComputerStart.column + k.dCol}));
  EXPECT_EQ(s.game.board.movesLeft, 9);
  EXPECT_EQ(occurrences(h.caller.received(), "\x07"), 4);
}

}  // namespace
}  // namespace door
