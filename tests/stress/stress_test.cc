// Many callers at once: sixteen doors of the built SKAMP, each on its own pseudo-terminal with
// its own configuration and drop file, share one door directory and one score file. Every
// caller plays a scripted game to its save; afterwards the score file must hold each player
// exactly once with the balance that player's own screens added up, and nothing may have failed.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "common/door_config.h"
#include "door/score_file.h"
#include "platform/files.h"
#include "tests/support/door_directory.h"
#include "tests/support/pty.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDoors = 16;

// The board's squares on the caller's screen, and the colours the pieces are drawn in.
constexpr int kTopRow = 6, kBottomRow = 15, kLeftCol = 35, kRightCol = 44;
const std::string kHumanColour = "\x1b[1;34;40m";
const std::string kComputerColour = "\x1b[0;31;40m";

struct Square {
  int row = 0;
  int col = 0;
};

// Catch values by round.
constexpr std::array<long long, 8> kCatchValue = {0,     1000,   5000,   10000,
                                                  50000, 100000, 500000, 1000000};

// The prompts and messages a caller reacts to, in the order of the stream.
enum class Cue { Continue, Menu, Move, Won, Lost, Another, SeeScores, More, Closing };
const std::vector<std::pair<std::string, Cue>> kCues = {
    {"] to continue...", Cue::Continue},
    {"Enter your selection ==> ", Cue::Menu},
    {"]uit). ", Cue::Move},
    {"You caught the computer!", Cue::Won},
    {"You missed the computer!", Cue::Lost},
    {"Play another round (", Cue::Another},
    {"Do you wish to see the scores (", Cue::SeeScores},
    {"More: (", Cue::More},
    {"Closing Door and Returning to ", Cue::Closing},
};

struct Caller {
  int number = 0;
  std::string name;
  // Rounds to play: 0 is Q at the first move, a saved game with nothing won; 1 to 6 decline
  // the next round; 7 plays the whole game.
  int rounds = 0;
  bool seeScores = false;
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

  // The last square a piece was drawn on ("ESC[row;colH", its colour, its face), inside the
  // board's columns so the legend beside it does not count.
  std::optional<Square> lastDrawn(const std::string& colour, char face) const {
    const std::string tail = "H" + colour + face;
    const std::string& received = this->received();
    std::size_t at = received.rfind(tail, consumed);
    while (at != std::string::npos) {
      const std::size_t start = received.rfind("\x1b[", at);
      Square square{};
      if (start != std::string::npos &&
          std::sscanf(received.c_str() + start, "\x1b[%d;%d", &square.row, &square.col) == 2 &&
          square.col >= kLeftCol && square.col <= kRightCol)
        return square;
      if (at == 0) break;
      at = received.rfind(tail, at - 1);
    }
    return std::nullopt;
  }

  static bool onBoard(const Square& q) {
    return q.row >= kTopRow && q.row <= kBottomRow && q.col >= kLeftCol && q.col <= kRightCol;
  }

  // Heads for the first square on the computer's predicted way that the caller's piece can
  // reach as soon as the computer does. While the clock stays in one second the computer's step
  // depends only on its square, so a step seen from a square is taken again; from a square not
  // seen yet it is taken to repeat its last step. Callers wait a different number of moves at
  // the start of a round, so they meet the computer at different places. Any step toward a
  // board square is legal.
  char chaseMove() {
    const std::optional<Square> human = lastDrawn(kHumanColour, '\x01');
    const std::optional<Square> computer = lastDrawn(kComputerColour, '\x02');
    if (!human || !computer) return '5';
    const std::optional<Square> before = lastComputer;
    lastComputer = computer;
    if (before) seenSteps[{before->row, before->col}] = *computer;
    if (roundMoves++ < patience) return '5';

    Square target = *computer;
    Square at = *computer;
    Square step{before ? computer->row - before->row : 0, before ? computer->col - before->col : 0};
    for (int k = 1; k <= 12; ++k) {
      const auto seen = seenSteps.find({at.row, at.col});
      Square next =
          seen != seenSteps.end() ? seen->second : Square{at.row + step.row, at.col + step.col};
      if (!onBoard(next)) break;
      step = {next.row - at.row, next.col - at.col};
      at = next;
      target = at;
      if (std::max(std::abs(at.row - human->row), std::abs(at.col - human->col)) <= k) break;
    }
    const int dRow = (target.row > human->row) - (target.row < human->row);
    const int dCol = (target.col > human->col) - (target.col < human->col);
    // Keypad digits by step: row -1 is 7 8 9, row 0 is 4 5 6, row +1 is 1 2 3.
    static const char kDigits[3][3] = {{'7', '8', '9'}, {'4', '5', '6'}, {'1', '2', '3'}};
    return kDigits[dRow + 1][dCol + 1];
  }

  void type(const std::string& bytes) { line->type(bytes); }

  // Answers every cue that has arrived complete since the last one answered.
  void react() {
    for (;;) {
      std::size_t best = std::string::npos;
      const std::pair<std::string, Cue>* cue = nullptr;
      for (const auto& c : kCues) {
        const std::size_t at = received().find(c.first, consumed);
        if (at < best) {
          best = at;
          cue = &c;
        }
      }
      if (!cue) return;
      consumed = best + cue->first.size();
      switch (cue->second) {
        case Cue::Continue:
        case Cue::More:
          type("\r");
          break;
        case Cue::Menu:
          menuAnswered = true;
          type("1\r");
          break;
        case Cue::Move:
          if (rounds == 0) {
            type("Q\r");
          } else {
            ++moves;
            type(std::string(1, chaseMove()) + "\r");
          }
          break;
        case Cue::Won:
          won += kCatchValue.at(static_cast<std::size_t>(round));
          ++catches;
          [[fallthrough]];  // a catch ends the round as a miss does
        case Cue::Lost:
          ++round;
          ++results;
          lastComputer.reset();
          roundMoves = 0;
          break;
        case Cue::Another:
          type(results < rounds ? "Y\r" : "N\r");
          break;
        case Cue::SeeScores:
          type(seeScores ? "Y\r" : "N\r");
          break;
        case Cue::Closing:
          closed = true;
          break;
      }
    }
  }
};

std::string doorSys(const Caller& c) {
  std::vector<std::string> lines = test_support::doorSysLines(c.line->slavePath() + ":", c.name);
  lines[10] = "Tulsa, OK";
  return platform::crlfLines(lines);
}

std::string configText(const std::string& dropFile) {
  common::DoorConfig config = test_support::boardConfig(dropFile);
  config.colourBulletinPath = "BULL.SCR";
  config.plainBulletinPath = "BULL.BBS";
  return common::doorConfigText(config);
}

std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

class Stress : public ::testing::Test {
 protected:
  void start(Caller& c, const std::string& configName) {
    c.door = std::make_unique<test_support::SkampProcess>(dir_.path(),
                                                          std::vector<std::string>{configName});
  }

  // Reads from every line and answers, until every caller has seen the closing line. The
  // limit is far beyond what a loaded machine needs; it only stops a hung run.
  void driveCallers() {
    const auto limit = Clock::now() + std::chrono::minutes(4);
    while (Clock::now() < limit) {
      std::vector<pollfd> fds;
      std::vector<Caller*> owners;
      for (Caller& c : callers_) {
        if (c.closed) continue;
        fds.push_back({c.line->master(), POLLIN, 0});
        owners.push_back(&c);
      }
      if (fds.empty()) return;
      if (poll(fds.data(), fds.size(), 200) <= 0) continue;
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if (!(fds[i].revents & POLLIN) || !owners[i]->line->receive(0)) continue;
        owners[i]->react();
      }
    }
  }

  void waitForExits() {
    const auto limit = Clock::now() + std::chrono::minutes(1);
    for (Caller& c : callers_) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now());
      c.door->waitForExit(std::max(0, static_cast<int>(left.count())));
    }
  }

  // Declared first, so it goes last: the doors are killed and their lines closed before the
  // directory is removed.
  test_support::DoorDirectory dir_{"skamp-stress-"};
  std::vector<Caller> callers_;
};

TEST_F(Stress, ConcurrentGamesAllReachTheScoreFile) {
  ASSERT_TRUE(fs::exists(test_support::skampPath()));
  callers_.resize(kDoors);
  for (int i = 0; i < kDoors; ++i) {
    Caller& c = callers_[static_cast<std::size_t>(i)];
    c.number = i + 1;
    c.name = "Stress Player " + std::to_string(100 + c.number).substr(1);
    c.rounds = i % 8;
    c.patience = i % 3;
    c.seeScores = i % 2 == 1;
    c.line = std::make_unique<test_support::Pty>(test_support::Pty::Slave::HeldRaw);
    const std::string n = std::to_string(c.number);
    dir_.write("SKAMP-" + n + ".CFG", configText("DOOR-" + n + ".SYS"));
    dir_.write("DOOR-" + n + ".SYS", doorSys(c));
  }
  // Every door starts before any caller answers, so the visits overlap from the opening screens
  // to the saves.
  for (Caller& c : callers_) start(c, "SKAMP-" + std::to_string(c.number) + ".CFG");
  driveCallers();
  waitForExits();

  for (const Caller& c : callers_) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.menuAnswered);
    EXPECT_TRUE(c.closed) << "last bytes: "
                          << c.received().substr(
                                 c.received().size() > 300 ? c.received().size() - 300 : 0);
    EXPECT_TRUE(c.door->exited());
    EXPECT_TRUE(WIFEXITED(c.door->status()) && WEXITSTATUS(c.door->status()) == 0);
    EXPECT_EQ(c.results, c.rounds);
  }
  // The chase catches the computer often enough that balances other than zero are checked.
  int catches = 0;
  for (const Caller& c : callers_) catches += c.catches;
  EXPECT_GT(catches, 0);

  EXPECT_FALSE(dir_.has("DPERR.LOG")) << dir_.read("DPERR.LOG");
  for (const auto& entry : fs::directory_iterator(dir_.path()))
    EXPECT_NE(entry.path().extension(), ".tmp") << "left behind: " << entry.path();
  EXPECT_FALSE(dir_.read("BULL.SCR").empty());
  EXPECT_FALSE(dir_.read("BULL.BBS").empty());

  // The score file, line by line: CR LF endings, last month's leader (nobody) first, then one
  // entry per player, highest first.
  const std::string bytes = dir_.read("SKAMP.SCO");
  ASSERT_TRUE(bytes.ends_with("\r\n")) << bytes;
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << bytes;
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "\"\",0");
  const std::regex entry("\"([^\"]*)\",(0|[1-9][0-9]*),\"[01][0-9]-[0-3][0-9]-[0-9]{4}\"");
  std::map<std::string, int> seen;
  std::map<std::string, long long> balance;
  long long previous = -1;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, entry)) << "line " << i + 1 << ": " << lines[i];
    const long long score = std::stoll(m[2]);
    if (previous >= 0) {
      EXPECT_LE(score, previous) << "not sorted at line " << i + 1;
    }
    previous = score;
    ++seen[m[1]];
    balance[m[1]] = score;
  }
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(kDoors) + 1) << bytes;
  for (const Caller& c : callers_) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(seen[c.name], 1);
    EXPECT_EQ(balance[c.name], c.won);
  }

  // And the door's own reader takes the file whole.
  const door::ScoreTable table = door::parseScoreFile(bytes, callers_[0].name, today());
  EXPECT_EQ(table.recordCount, kDoors);
}

}  // namespace
