// The account for the month: a returning player's balance, a new entry in the current month,
// the first caller of a new month, an empty table and a full one, and the zero-balance notice.
#include "door/scores/accounts.h"

#include <gtest/gtest.h>

#include <string>

#include "door/foundation/session.h"
#include "door/scores/score_file.h"
#include "tests/door/door_harness.h"

namespace door {
namespace {

using testing::DoorHarness;
using testing::VisitOptions;

std::string entryLine(const std::string& name, long score, const std::string& date) {
  return "\"" + name + "\"," + std::to_string(score) + ",\"" + date + "\"\r\n";
}

// What a colour caller receives for the notice, up to its Enter prompt.
const std::string kNotice =
    "\x1b[9;11H\x1b[1;34;40mSince your account balance was zero, one of two things has\r\n"
    "          happened.  A new month has started, or this is your first\r\n"
    "          time playing.  Either way, good luck playing ScamperQuarryChaser!!\r\n"
    "\x1b[22;1H";

struct AccountCase {
  const char* what;
  std::string file;
  const char* caller;
  double balance;
  bool notice;
  std::size_t recordCount;
  std::size_t playerIndex;
  const char* highScorerName;
  double highScore;
};

const std::string kMarch =
    "\"Old\",7\r\n" + entryLine("Ann", 16000, "03-10-1991") + entryLine("Bob", 0, "03-02-1991");
const std::string kFebruary =
    "\"Older\",3\r\n" + entryLine("Ann", 5000, "02-27-1991") + entryLine("Bob", 400, "02-11-1991");

const AccountCase kCases[] = {
    {"returning player", kMarch, "Ann", 16000, false, 2, 0, "Old", 7},
    {"returning player with nothing won yet", kMarch, "Bob", 0, false, 2, 1, "Old", 7},
    {"new player this month", kMarch, "Cy", 0, true, 3, 2, "Old", 7},
    {"first caller of a new month, new", kFebruary, "Cy", 0, true, 1, 0, "Ann", 5000},
    {"first caller of a new month, returning", kFebruary, "Bob", 0, true, 1, 0, "Ann", 5000},
    {"empty table", "\"Older\",3\r\n", "Cy", 0, true, 1, 0, "", 0},
};

TEST(SettleAccount, Cases) {
  for (const AccountCase& c : kCases) {
    SCOPED_TRACE(c.what);
    DoorHarness h;
    h.writeFile("SKAMP.SCO", c.file);
    VisitOptions o;
    o.callerName = c.caller;
    h.startCaller(o);
    h.loadScores();
    // Enter at the notice if there is one (an empty menu answer otherwise), then quit.
    h.caller.type("\r4\rY\r");
    EXPECT_TRUE(h.endsProgram([&] {
      settleAccount(h.s);
      runMainMenu(h.s);
    }));
    const ScoreTable& t = h.s.scores;
    EXPECT_EQ(h.s.accountBalance, c.balance);
    EXPECT_EQ(t.records.size(), c.recordCount);
    ASSERT_EQ(t.playerIndex, c.playerIndex);
    EXPECT_EQ(t.highScorerName, c.highScorerName);
    EXPECT_EQ(t.highScore, c.highScore);
    EXPECT_EQ(t.records[*t.playerIndex].playerName, c.caller);
    if (c.notice) {
      EXPECT_EQ(t.records[*t.playerIndex].lastPlayed, "03-14-1991");
    }
    EXPECT_EQ(h.caller.received().find(kNotice) != std::string::npos, c.notice);
    // Nothing is written until a game is saved.
    EXPECT_EQ(h.readFile("SKAMP.SCO"), c.file);
  }
}

TEST(SettleAccount, ANewPlayerLeavesTheOtherEntriesAsTheyWere) {
  DoorHarness h;
  h.writeFile("SKAMP.SCO", kMarch);
  h.startLocal();
  h.s.callerName = "Cy";
  h.loadScores();
  const ScoreTable before = h.s.scores;
  h.pressKeys("\r4\rY\r");
  EXPECT_TRUE(h.endsProgram([&] {
    settleAccount(h.s);
    runMainMenu(h.s);
  }));
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(h.s.scores.records[i].playerName, before.records[i].playerName);
    EXPECT_EQ(h.s.scores.records[i].score, before.records[i].score);
    EXPECT_EQ(h.s.scores.records[i].lastPlayed, before.records[i].lastPlayed);
  }
}

TEST(SettleAccount, NoticeStartsAtColumn11OfRows9To11) {
  DoorHarness h;
  h.writeFile("SKAMP.SCO", "\"\",0\r\n");
  h.startLocal();
  h.loadScores();
  // No key at the notice's Enter prompt: the input time-out ends the visit on this screen.
  EXPECT_TRUE(h.endsProgram([&] {
    settleAccount(h.s);
    runMainMenu(h.s);
  }));
  EXPECT_EQ(testing::screenRow(h.s, 9).substr(0, 20), std::string(10, ' ') + "Since your");
  EXPECT_EQ(testing::screenRow(h.s, 10).substr(0, 19), std::string(10, ' ') + "happened.");
  EXPECT_EQ(testing::screenRow(h.s, 11).substr(0, 23), std::string(10, ' ') + "time playing.");
  EXPECT_EQ(h.s.console->screen.cell(9, 11).fg, 9);  // light blue
  EXPECT_EQ(testing::screenRow(h.s, 22).substr(0, 13), "Press [ENTER]");
}

TEST(OpenNewRecord, AFullTableIsNotOverrun) {
  DoorHarness h;
  std::string file = "\"\",0\r\n";
  for (std::size_t i = 1; i <= ScoreTable::kSlots; ++i)
    file += entryLine('P' + std::to_string(i), 1000, "03-01-1991");
  h.writeFile("SKAMP.SCO", file);
  h.startLocal();
  h.loadScores();
  h.pressKeys("\r4\rY\r");
  EXPECT_TRUE(h.endsProgram([&] {
    settleAccount(h.s);
    runMainMenu(h.s);
  }));
  EXPECT_EQ(h.s.scores.records.size(), ScoreTable::kSlots);
  EXPECT_FALSE(h.s.scores.playerIndex.has_value());  // settled when the game is saved
  EXPECT_EQ(h.s.scores.records.back().playerName, "P150");
  EXPECT_EQ(h.s.accountBalance, 0);
}

TEST(StartNewMonth, KeepsOnlyTheLeaderAsHighScorer) {
  DoorHarness h;
  h.writeFile("SKAMP.SCO", kFebruary);
  h.s.callerName = "Ann";
  h.loadScores();
  startNewMonth(h.s);
  const ScoreTable& t = h.s.scores;
  EXPECT_EQ(t.highScorerName, "Ann");
  EXPECT_EQ(t.highScore, 5000);
  EXPECT_TRUE(t.records.empty());
  EXPECT_FALSE(t.playerIndex.has_value());
}

}  // namespace
}  // namespace door
