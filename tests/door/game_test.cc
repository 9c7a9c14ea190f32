// Whole games against a scripted caller on a pseudo-terminal, with the clock standing still so
// that the computer's moves are known: every move re-seeds from the clock's mm:ss, so with a
// fixed clock the computer's move depends only on its square.
#include "door/game.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <thread>

#include "common/text.h"
#include "door/game_screens.h"
#include "door/session.h"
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

// The computer's move as the rules define it: a generator seeded with mmss, digits
// floor(9r) + 1 drawn until the square allows one.
int expectedComputerMove(int mmss, int row, int col) {
  std::mt19937 g(static_cast<unsigned>(mmss));
  for (;;) {
    const int d = static_cast<int>(std::floor(9 * std::generate_canonical<double, 32>(g))) + 1;
    if (moveAllowed(row, col, static_cast<char>('0' + d))) return d;
  }
}

// A time of day, 10:mm:ss, at which the computer on its starting square (10, 39) picks digit.
// Since every square inside the board allows every digit, it keeps picking that digit there.
platform::WallTime timeWhereComputerPlays(int digit) {
  for (int mmss = 0; mmss < 6000; ++mmss) {
    if (mmss % 100 >= 60) continue;
    if (expectedComputerMove(mmss, 10, 39) == digit)
      return platform::WallTime{1991, 3, 14, 10, mmss / 100, mmss % 100, 0};
  }
  ADD_FAILURE() << "no second of the hour plays " << digit;
  return {};
}

// What follows the end of a game: no score list, Enter at the farewell.
const std::string kAfterGame = "N\r\r";

// One visit that goes straight into a game. The caller has an entry this month with $2,500;
// last month's leader is someone else. The table is the one the score file held.
class GameVisit {
 public:
  void start(platform::WallTime at, bool colour = true) {
    h.clock.set(at);
    h.writeFile("SKAMP.SCO", "\"Old Leader\",9000\r\n\"Ann Caller\",2500,\"03-02-1991\"\r\n");
    testing::VisitOptions options;
    options.colour = colour;
    h.startCaller(options);
    s.scores.highScorerName = "Old Leader";
    s.scores.highScore = 9000;
    s.scores.recordCount = 1;
    s.scores.playerIndex = 1;
    s.scores.playerFound = true;
    s.scores.records[1] = ScoreRecord{s.callerName, 2500, "03-02-1991"};
    s.accountBalance = 2500;
  }
  // Types the caller's whole script, then plays; true when the game ended the program.
  bool play(const std::string& script) {
    h.caller.type(script);
    return h.endsProgram([&] { startGame(s); });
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
  v.start(platform::WallTime{1991, 3, 14, 10, 0, 0, 0});
  s.accountBalance = 1234567;
  s.game = GameState{};
  s.game.round = 1;
  s.game.catchValue = 1000;
  s.game.movesAllowed = 10;
  s.game.movesLeft = 10;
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
  v.start(platform::WallTime{1991, 3, 14, 10, 0, 0, 0}, /*colour=*/false);
  h.caller.clearReceived();
  drawBoard(s);
  const std::string received = h.caller.received();
  EXPECT_EQ(received.substr(0, 6 + 16 + 2), "[4;32H" + std::string(16, '\xdb') + kCrLf);
  EXPECT_EQ(received.find('\x1b'), std::string::npos);
}

// The first move of round 1 from the start (player at (11, 39), computer above it at
// (10, 39)): the catch is judged where both pieces stand after both have moved.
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
    visit.start(timeWhereComputerPlays(c.computerDigit));
    const GameState& g = visit.s.game;

    std::string script = std::string(1, c.playerDigit) + "\r";
    // Caught: Enter on the board, Enter on the won screen, no other round.
    script += c.caught ? "\r\rN\r" : "Q\r";
    ASSERT_TRUE(visit.play(script + kAfterGame));

    const MoveDelta p = moveDelta(c.playerDigit);
    const MoveDelta k = moveDelta(static_cast<char>('0' + c.computerDigit));
    EXPECT_EQ(g.humanRow, 11 + p.dRow);
    EXPECT_EQ(g.humanCol, 39 + p.dCol);
    EXPECT_EQ(g.computerRow, 10 + k.dRow);
    EXPECT_EQ(g.computerCol, 39 + k.dCol);
    EXPECT_EQ(visit.s.accountBalance, c.caught ? 3500 : 2500);
    EXPECT_EQ(g.gameScore, c.caught ? 1000 : 0);
    EXPECT_EQ(visit.savedEntry(), c.caught ? "\"Ann Caller\",3500,\"03-14-1991\"\r\n"
                                           : "\"Ann Caller\",2500,\"03-14-1991\"\r\n");
    const std::string received = visit.received();
    EXPECT_EQ(occurrences(received, "You caught the computer!  "), c.caught ? 1 : 0);
    EXPECT_EQ(occurrences(received, "You missed the computer!  "), 0);
  }
}

TEST_F(GameTest, OneMoveSendsOnlyWhatChanged) {
  // The computer moves down while the player moves up: the two swap squares.
  v.start(timeWhereComputerPlays(2));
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
  v.start(timeWhereComputerPlays(5));  // the computer never moves
  // Nine moves in place, then up onto the computer with the tenth and last.
  std::string script;
  for (int i = 0; i < 9; ++i) script += "5\r";
  script += "8\r";
  script += "\r\r";  // Enter on the board, Enter on the won screen
  script += "n\r";   // no second round
  ASSERT_TRUE(v.play(script + kAfterGame));

  EXPECT_EQ(s.accountBalance, 3500);
  EXPECT_EQ(s.game.gameScore, 1000);
  // Round 2's values are set before the question, so the declined round is never played.
  EXPECT_EQ(s.game.round, 2);
  EXPECT_EQ(s.game.catchValue, 5000);
  EXPECT_EQ(s.game.movesLeft, 9);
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
  v.start(timeWhereComputerPlays(5));
  // Down to the bottom edge and wait there: ten moves, never on (10, 39).
  ASSERT_TRUE(v.play("2\r2\r2\r2\r5\r5\r5\r5\r5\r5\r\rN\r" + kAfterGame));
  EXPECT_EQ(s.accountBalance, 2500);
  EXPECT_EQ(s.game.humanRow, 15);
  const std::string received = h.caller.received();
  const auto lost = received.find("You missed the computer!  ");
  ASSERT_NE(lost, std::string::npos);
  EXPECT_EQ(received.substr(0, lost).find("Press ["), std::string::npos);
  EXPECT_EQ(v.savedEntry(), "\"Ann Caller\",2500,\"03-14-1991\"\r\n");
}

TEST_F(GameTest, QuitInRoundOneBeforeAnyMove) {
  v.start(timeWhereComputerPlays(5));
  ASSERT_TRUE(v.play("q\r" + kAfterGame));
  EXPECT_EQ(s.game.round, 1);
  EXPECT_EQ(s.game.movesLeft, 10);
  EXPECT_EQ(s.accountBalance, 2500);
  EXPECT_EQ(v.savedEntry(), "\"Ann Caller\",2500,\"03-14-1991\"\r\n");
  const std::string received = h.caller.received();
  EXPECT_EQ(occurrences(received, "Play another round ("), 0);
  EXPECT_EQ(occurrences(received, "Game complete.  Do you wish to see the scores ("), 1);
}

TEST_F(GameTest, RefusedAnswersUseNoMove) {
  v.start(timeWhereComputerPlays(5));
  // Four moves down to the bottom edge, then answers that are refused there or anywhere,
  // typed one per line, then one good move and Q.
  std::string script = "2\r2\r2\r2\r";
  const char* refused[] = {"2", "1", "3", "x", "55", " 5", "5 ", "", "0", "QQ"};
  for (const char* answer : refused) script += std::string(answer) + "\r";
  script += "9\rQ\r";
  ASSERT_TRUE(v.play(script + kAfterGame));

  EXPECT_EQ(s.game.movesLeft, 5);  // 4 moves, every refusal free, then 9
  EXPECT_EQ(s.game.humanRow, 14);
  EXPECT_EQ(s.game.humanCol, 40);
  EXPECT_EQ(s.game.computerRow, 10);
  EXPECT_EQ(s.game.computerCol, 39);
  EXPECT_EQ(occurrences(h.caller.received(), "\x07"), 10);
}

TEST_F(GameTest, MovesTypedAheadAreJudgedOnePerPrompt) {
  v.start(timeWhereComputerPlays(5));
  // The fifth 2 is refused at the bottom edge and uses no move; six 5s finish the round.
  ASSERT_TRUE(v.play("2;2;2;2;2;5;5;5;5;5;5\r\rN\r" + kAfterGame));
  EXPECT_EQ(s.game.round, 2);
  EXPECT_EQ(s.game.humanRow, 15);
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
    visit.start(timeWhereComputerPlays(5));
    const GameState& g = visit.s.game;

    const int moves[] = {0, 10, 9, 8, 7, 6, 5, 4};
    std::string script;
    for (int round = 1; round <= 7; ++round) {
      if (c.win) {
        script += "8\r\r\r";
      } else {
        script += "2\r2\r2\r2\r";
        for (int m = 4; m < moves[round]; ++m) script += "5\r";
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
  v.start(timeWhereComputerPlays(5));
  // Won at once; "x" and "" at the round question, then "y"; round 2 quit; "maybe" at the
  // scores question.
  ASSERT_TRUE(v.play("8\r\r\rx\r\ry\rq\rmaybe\r" + kAfterGame));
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

// The computer's move is chosen when the turn begins: an answer that takes a while (here one
// that waits across midnight, which moves the clock's mm:ss without an input time-out) and
// refused answers before it do not change it.
TEST_F(GameTest, ComputerMoveIsChosenBeforeTheAnswer) {
  platform::WallTime before{1991, 3, 14, 23, 58, 0, 0};
  // A start second whose move differs from the one 301 seconds later, where the clock lands.
  int second = 0;
  for (; second < 60; ++second) {
    const int after = 181 + second;  // seconds after midnight, 00:03:01 + second
    if (expectedComputerMove(5800 + second, 10, 39) !=
        expectedComputerMove(after / 60 * 100 + after % 60, 10, 39))
      break;
  }
  ASSERT_LT(second, 60);
  before.second = second;
  v.start(before);
  const int chosen = expectedComputerMove(5800 + second, 10, 39);

  h.caller.type("x;55; 5;\r");  // four refused answers, then nothing for a while
  std::thread late([&] {
    // Once the fifth prompt is out, give the door time to wait with nothing to read.
    for (int i = 0; i < 500 && occurrences(h.caller.received(), "Enter your move human!!!!") < 5;
         ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    h.caller.type("5\rQ\r" + kAfterGame);
  });
  const bool ended = h.endsProgram([&] { startGame(s); });
  late.join();
  ASSERT_TRUE(ended);

  EXPECT_NE(s.clock->dateText(), "03-14-1991") << "the answer did not wait across midnight";
  const MoveDelta k = moveDelta(static_cast<char>('0' + chosen));
  EXPECT_EQ(s.game.computerRow, 10 + k.dRow);
  EXPECT_EQ(s.game.computerCol, 39 + k.dCol);
  EXPECT_EQ(s.game.movesLeft, 9);
  EXPECT_EQ(occurrences(h.caller.received(), "\x07"), 4);
}

}  // namespace
}  // namespace door
