// The callers of the stress tests: each on its own pseudo-terminal, with its own configuration
// and drop file in one shared door directory, answering SKAMP's prompts as they arrive and
// chasing the computer's piece, and keeping count of what its own screens showed it won.
#pragma once

#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/door_directory.h"
#include "tests/support/pty.h"

namespace stress {

using Clock = std::chrono::steady_clock;

// The board's squares on the caller's screen, and the colours the pieces are drawn in.
constexpr int kTopRow = 6, kBottomRow = 15, kLeftCol = 35, kRightCol = 44;
inline const std::string kHumanColour = "\x1b[1;34;40m";
inline const std::string kComputerColour = "\x1b[0;31;40m";

struct Square {
  int row = 0;
  int col = 0;
};

// Catch values by round.
constexpr std::array<long long, 8> kCatchValue = {0,     1000,   5000,   10000,
                                                  50000, 100000, 500000, 1000000};

// The prompts and messages a caller reacts to, in the order of the stream.
enum class Cue { Continue, Menu, Move, Won, Lost, Another, SeeScores, More, Closing };
extern const std::vector<std::pair<std::string, Cue>> kCues;

struct Caller {
  int number = 0;
  std::string name;
  // Rounds to play: 0 is Q at the first move, a saved game with nothing won; 1 to 6 decline
  // the next round; 7 plays the whole game.
  int rounds = 0;
  bool seeScores = false;
  // Keeps the answer that ends the game (N or Q) until release(): the test decides when the
  // save starts.
  bool hold = false;
  std::unique_ptr<test_support::Pty> line;
  std::unique_ptr<test_support::SkampProcess> door;

  // Everything received on the line so far.
  const std::string& received() const { return line->received(); }
  std::size_t consumed = 0;
  int round = 1;
  int results = 0;  // rounds that ended, won or lost
  long long won = 0;
  int moves = 0;
  int roundMoves = 0;
  int patience = 0;  // moves to stand still at the start of each round
  std::map<std::pair<int, int>, Square> seenSteps;
  int catches = 0;
  std::optional<Square> lastComputer;  // where the computer stood at the previous move
  bool menuAnswered = false;
  bool closed = false;
  // When the answer that ends the game went (or the last round ended), so the save began.
  std::optional<Clock::time_point> gameEnded;
  std::optional<std::string> heldAnswer;
  // The question that follows the save arrived: the result is saved (or kept pending).
  bool confirmed = false;

  // The last square a piece was drawn on ("ESC[row;colH", its colour, its face), inside the
  // board's columns so the legend beside it does not count.
  std::optional<Square> lastDrawn(const std::string& colour, char face) const;
  static bool onBoard(const Square& q);
  // Heads for the first square on the computer's predicted way that the caller's piece can
  // reach as soon as the computer does. While the clock stays in one second the computer's step
  // depends only on its square, so a step seen from a square is taken again; from a square not
  // seen yet it is taken to repeat its last step. Callers wait a different number of moves at
  // the start of a round, so they meet the computer at different places. Any step toward a
  // board square is legal.
  char chaseMove();
  void type(const std::string& bytes) { line->type(bytes); }
  // Answers every cue that has arrived complete since the last one answered.
  void react();
  // Types the held answer.
  void release();

 private:
  void endGame(const std::string& answer);
};

// DOOR.SYS for the caller on its line; the board's SKAMP.CFG naming that drop file and the two
// bulletins BULL.SCR and BULL.BBS.
std::string doorSys(const Caller& c);
std::string configText(const std::string& dropFile);
// Today as the door writes it, "mm-dd-yyyy".
std::string today();

// The score file strictly: "name",score,"mm-dd-yyyy" lines after last month's (nobody's), CR LF
// after each, highest first, each player once. Fills each player's balance; a broken rule is a
// test failure (fatal for the file's shape), and the map then holds what was read before it.
void readScoreFileStrictly(const std::string& bytes, std::map<std::string, long long>& balance);

}  // namespace stress
