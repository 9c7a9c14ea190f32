// The stress tests' scripted callers.
#include "tests/stress/stress_caller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <regex>

#include "common/door_config.h"
#include "platform/files.h"

namespace stress {

// react() takes whichever cue text appears earliest after consumed, so the order of this list
// matters only when two cues start at the same place.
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

std::optional<Square> Caller::lastDrawn(const std::string& colour, char face) const {
  const std::string tail = "H" + colour + face;
  const std::string& received = this->received();
  // rfind from consumed looks only at draws that start no later than the end of the last answered
  // cue.
  std::size_t at = received.rfind(tail, consumed);
  while (at != std::string::npos) {
    // The nearest ESC[ before the tail is taken as that draw's cursor move, and sscanf reads its
    // row and column.
    const std::size_t start = received.rfind("\x1b[", at);
    Square square{};
    if (start != std::string::npos &&
        std::sscanf(received.c_str() + start, "\x1b[%d;%d", &square.row, &square.col) == 2 &&
        square.col >= kLeftCol && square.col <= kRightCol)
      return square;
    // This guard is needed because at - 1 would wrap around when at is 0.
    if (at == 0) break;
    at = received.rfind(tail, at - 1);
  }
  return std::nullopt;
}

bool Caller::onBoard(const Square& q) {
  return q.row >= kTopRow && q.row <= kBottomRow && q.col >= kLeftCol && q.col <= kRightCol;
}

char Caller::chaseMove() {
  const std::optional<Square> human = lastDrawn(kHumanColour, '\x01');
  const std::optional<Square> computer = lastDrawn(kComputerColour, '\x02');
  // 5 is the keypad's middle key, a step of zero, so the piece stands still.
  if (!human || !computer) return '5';
  const std::optional<Square> before = lastComputer;
  lastComputer = computer;
  if (before) seenSteps[{before->row, before->col}] = *computer;
  // With a patience of 2, moves 0 and 1 stand still and move 2 chases.
  if (roundMoves++ < patience) return '5';

  Square target = *computer;
  Square at = *computer;
  Square step{before ? computer->row - before->row : 0, before ? computer->col - before->col : 0};
  // Example: computer at (8,40) stepping (0,1), human at (8,44): at k=1, (8,41) is 3 away; at k=2,
  // (8,42) is 2 away, so the target is (8,42).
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
  // Each difference is -1, 0 or 1 toward the target; with target row 8 and human row 10, dRow is
  // -1.
  const int dRow = (target.row > human->row) - (target.row < human->row);
  const int dCol = (target.col > human->col) - (target.col < human->col);
  // Keypad digits by step: row -1 is 7 8 9, row 0 is 4 5 6, row +1 is 1 2 3.
  static const char kDigits[3][3] = {{'7', '8', '9'}, {'4', '5', '6'}, {'1', '2', '3'}};
  return kDigits[dRow + 1][dCol + 1];
}

void Caller::endGame(const std::string& answer) {
  // gameEnded stays unset until release(), so a save's timing starts only when the answer is
  // actually typed.
  if (hold) {
    heldAnswer = answer;
    return;
  }
  gameEnded = Clock::now();
  type(answer);
}

void Caller::release() {
  if (!heldAnswer) return;
  gameEnded = Clock::now();
  type(*heldAnswer);
  heldAnswer.reset();
}

void Caller::react() {
  for (;;) {
    // The loop repeats until no cue is left, so several cues arriving in one read are all answered
    // in stream order.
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
    // Moving consumed past the cue stops it from being answered twice; a cue that is only partly
    // received is not found and waits for the next read.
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
          endGame("Q\r");
        } else {
          ++moves;
          type(std::string(1, chaseMove()) + "\r");
        }
        break;
      case Cue::Won:
        // round runs from 1 to 7 here; at() throws past the table's eight entries.
        won += kCatchValue.at(static_cast<std::size_t>(round));
        ++catches;
        [[fallthrough]];  // a catch ends the round as a miss does
      case Cue::Lost:
        ++round;
        ++results;
        lastComputer.reset();
        roundMoves = 0;
        // No Another question follows the seventh round, so the end of the game is stamped here.
        if (results == 7) gameEnded = Clock::now();  // the last round ends the game itself
        break;
      case Cue::Another:
        // With rounds 3, the caller answers Y after the first two results and N after the third.
        if (results < rounds)
          type("Y\r");
        else
          endGame("N\r");
        break;
      case Cue::SeeScores:
        confirmed = true;
        type(seeScores ? "Y\r" : "N\r");
        break;
      case Cue::Closing:
        closed = true;
        break;
    }
  }
}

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

void readScoreFileStrictly(const std::string& bytes, std::map<std::string, long long>& balance) {
  // Without a CR LF at the end, the last line would have no terminator and the split below would
  // fail.
  ASSERT_TRUE(bytes.ends_with("\r\n")) << bytes;
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", at);
    // A failed ASSERT returns only from this function; the caller checks HasFatalFailure.
    ASSERT_NE(end, std::string::npos) << bytes;
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "\"\",0");
  // The score has no leading zeros, and the date is checked only for its shape.
  const std::regex entry("\"([^\"]*)\",(0|[1-9][0-9]*),\"[01][0-9]-[0-3][0-9]-[0-9]{4}\"");
  // -1 marks that no earlier score exists; the regex never lets a score be negative.
  long long previous = -1;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, entry)) << "line " << i + 1 << ": " << lines[i];
    const long long score = std::stoll(m[2]);
    if (previous >= 0) {
      EXPECT_LE(score, previous) << "not sorted at line " << i + 1;
    }
    previous = score;
    // emplace returns false for a name already present, which flags a duplicate player.
    EXPECT_TRUE(balance.emplace(m[1], score).second) << "twice: " << m[1];
  }
}

}  // namespace stress
