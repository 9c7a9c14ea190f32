// SKAMP.SCO: loading (the month test, exact names, later duplicates, the reader's separators,
// the 150-slot limit), saving (order, stability, the number form), the save that merges into
// what another node wrote meanwhile, and the failures that end in the error trap; and the file
// under real faults: a lock held too long (the caller told, the result kept as a pending
// record that loads read and saves merge), a table shared by a link, a killed save's litter.
#include "door/scores/score_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "door/foundation/session.h"
#include "door/program/error_trap.h"
#include "door/scores/accounts.h"
#include "door/scores/score_screens.h"
#include "platform/files.h"
#include "tests/door/door_harness.h"
#include "tests/support/door_directory.h"
#include "tests/support/temp_dir.h"

namespace door {
namespace {

using testing::DoorHarness;

std::string entryLine(const std::string& name, long score, const std::string& date) {
  return "\"" + name + "\"," + std::to_string(score) + ",\"" + date + "\"\r\n";
}

// A full current-month file: players P001..P<count>, scores count*1000 down to 1000.
std::string rankedFile(int count) {
  std::string text = "\"Leader\",99\r\n";
  for (int i = 1; i <= count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "P%03d", i);
    text += entryLine(name, (count - i + 1) * 1000L, "03-01-1991");
  }
  return text;
}

struct LoadCase {
  const char* what;
  const char* file;
  const char* caller;
  platform::WallTime today;
  std::size_t recordCount;
  bool found;
  int playerIndex;  // -1: none
  const char* highScorerName;
  double highScore;
};

const platform::WallTime kMarch14{1991, 3, 14, 10, 0, 0, 0};

const LoadCase kLoadCases[] = {
    {"only line 1", "\"SysOp\",16000\r\n", "SysOp", kMarch14, 0, false, -1, "SysOp", 16000},
    {"the delivered file", "\"\",0\r\n", "SysOp", kMarch14, 0, false, -1, "", 0},
    {"an older month", "\"Old\",5\r\n\"Ann\",100,\"02-20-1991\"\r\n", "Ann", kMarch14, 1, false, -1,
     "Old", 5},
    {"the same month of another year",
     "\"X\",0\r\n\"Ann\",100,\"03-31-1990\"\r\n",
     "Ann",
     {1991, 3, 5, 9, 0, 0, 0},
     1,
     true,
     0,
     "X",
     0},
    {"names compared exactly", "\"\",0\r\n\"SYSOP\",10,\"03-01-1991\"\r\n", "SysOp", kMarch14, 1,
     false, -1, "", 0},
    {"a trailing blank counts", "\"\",0\r\n\"Ann \",10,\"03-01-1991\"\r\n", "Ann", kMarch14, 1,
     false, -1, "", 0},
    {"the later duplicate wins",
     "\"\",0\r\n\"Ann\",30,\"03-01-1991\"\r\n\"Bob\",20,\"03-02-1991\"\r\n"
     "\"Ann\",10,\"03-03-1991\"\r\n",
     "Ann", kMarch14, 3, true, 2, "", 0},
    {"only slot 1's month counts",
     "\"\",0\r\n\"Lead\",90,\"03-02-1991\"\r\n\"Ann\",5,\"02-28-1991\"\r\n", "Ann", kMarch14, 2,
     true, 1, "", 0},
    {"blanks, lone line feeds and no last line end",
     "\"Hi\", 7\n  \"Lee, Ann\",  50 ,  \"03-01-1991\"\n\n\"Bob\",4,\"03-01-1991\"", "Lee, Ann",
     kMarch14, 2, true, 0, "Hi", 7},
};

TEST(LoadScores, Cases) {
  for (const LoadCase& c : kLoadCases) {
    SCOPED_TRACE(c.what);
    DoorHarness h(c.today);
    h.writeFile("SKAMP.SCO", c.file);
    h.s.callerName = c.caller;
    h.loadScores();
    const ScoreTable& t = h.s.scores;
    EXPECT_EQ(t.records.size(), c.recordCount);
    EXPECT_EQ(t.playerFound, c.found);
    EXPECT_EQ(t.playerIndex ? static_cast<int>(*t.playerIndex) : -1, c.playerIndex);
    EXPECT_EQ(t.highScorerName, c.highScorerName);
    EXPECT_EQ(t.highScore, c.highScore);
  }
}

TEST(LoadScores, ReadsEveryFieldOfAnEntry) {
  DoorHarness h;
  h.writeFile("SKAMP.SCO", "\"SysOp\",16000\r\n\"SysOp\",1666000,\"03-14-1991\"\r\n");
  h.s.callerName = "SysOp";
  h.loadScores();
  ASSERT_EQ(h.s.scores.records.size(), 1u);
  const ScoreRecord& r = h.s.scores.records[0];
  EXPECT_EQ(r.playerName, "SysOp");
  EXPECT_EQ(r.score, 1666000);
  EXPECT_EQ(r.lastPlayed, "03-14-1991");
}

TEST(LoadScores, KeepsTheFirst150EntriesOfALongerFile) {
  DoorHarness h;
  std::string file = rankedFile(160);
  h.writeFile("SKAMP.SCO", file);
  h.s.callerName = "P155";  // beyond the table: not this visit's entry
  h.loadScores();
  EXPECT_EQ(h.s.scores.records.size(), 150u);
  EXPECT_EQ(h.s.scores.records.back().playerName, "P150");
  EXPECT_FALSE(h.s.scores.playerFound);
}

// The whole door, so the failure reaches the error trap and its log.
TEST(LoadScores, FailuresEndInTheErrorTrapBeforeTheMenu) {
  struct Case {
    const char* what;
    bool fileExists;
    const char* file;
    int errorNumber;
  };
  const Case cases[] = {
      {"missing", false, "", 53},
      {"empty", true, "", 62},
      {"a name without its score", true, "\"Old\"\r\n", 62},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorHarness h;
    if (c.fileExists) h.writeFile("SKAMP.SCO", c.file);
    h.pressKeys("\r\r");  // the logo and the title screen
    h.runProgram("LOCAL");
    EXPECT_EQ(h.readFile("DPERR.LOG"), "ScamperQuarryChaser! ERROR " +
                                           std::to_string(c.errorNumber) +
                                           " \r\nat line 200 on 03-14-1991 at 10:00:00\r\n");
    std::string screen;
    for (int row = 1; row <= 23; ++row) screen += testing::screenRow(h.s, row);
    EXPECT_EQ(screen.find("File not found") != std::string::npos, !c.fileExists);
    EXPECT_NE(screen.find("Error  " + std::to_string(c.errorNumber) + " in line  200"),
              std::string::npos);
    EXPECT_EQ(screen.find("Enter your selection"), std::string::npos);
  }
}

// Saving, in a local session: askSeeScores is answered N and the farewell with Enter.
class SaveScoresTest : public ::testing::Test {
 protected:
  void SetUp() override { h.startLocal(); }
  void load(const std::string& file) {
    h.writeFile("SKAMP.SCO", file);
    h.loadScores();
  }
  void save(double balance) {
    h.s.accountBalance = balance;
    h.pressKeys("N\r\r");  // no list; Enter at the farewell
    EXPECT_TRUE(h.endsProgram([&] { finishGame(h.s); }));
  }
  DoorHarness h;
};

const std::string kFourPlayers = std::string("\"Old\",7\r\n") + entryLine("A", 500, "03-01-1991") +
                                 entryLine("B", 300, "03-02-1991") +
                                 entryLine("SysOp", 100, "03-03-1991") +
                                 entryLine("C", 300, "03-04-1991");

TEST(SaveScores, OrdersByScoreAndKeepsTheOrderOfEqualScores) {
  struct Case {
    double balance;
    std::string file;
  };
  const Case cases[] = {
      {300, "\"Old\",7\r\n" + entryLine("A", 500, "03-01-1991") +
                entryLine("B", 300, "03-02-1991") + entryLine("SysOp", 300, "03-14-1991") +
                entryLine("C", 300, "03-04-1991")},
      {400, "\"Old\",7\r\n" + entryLine("A", 500, "03-01-1991") +
                entryLine("SysOp", 400, "03-14-1991") + entryLine("B", 300, "03-02-1991") +
                entryLine("C", 300, "03-04-1991")},
      {1666000, "\"Old\",7\r\n" + entryLine("SysOp", 1666000, "03-14-1991") +
                    entryLine("A", 500, "03-01-1991") + entryLine("B", 300, "03-02-1991") +
                    entryLine("C", 300, "03-04-1991")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.balance);
    DoorHarness fresh;
    fresh.startLocal();
    fresh.writeFile("SKAMP.SCO", kFourPlayers);
    fresh.loadScores();
    fresh.s.accountBalance = c.balance;
    fresh.pressKeys("N\r\r");
    EXPECT_TRUE(fresh.endsProgram([&] { finishGame(fresh.s); }));
    EXPECT_EQ(fresh.readFile("SKAMP.SCO"), c.file);
  }
}

TEST_F(SaveScoresTest, UpdatesOnlyTheLaterOfTwoEntriesOfTheCaller) {
  load("\"\",0\r\n" + entryLine("SysOp", 30, "03-01-1991") + entryLine("SysOp", 10, "03-02-1991"));
  ASSERT_EQ(h.s.scores.playerIndex, 1u);
  h.pressKeys("N\r\r");
  h.s.accountBalance = 20;
  EXPECT_TRUE(h.endsProgram([&] { finishGame(h.s); }));
  EXPECT_EQ(h.readFile("SKAMP.SCO"), "\"\",0\r\n" + entryLine("SysOp", 30, "03-01-1991") +
                                         entryLine("SysOp", 20, "03-14-1991"));
}

TEST_F(SaveScoresTest, KeepsWhatAnotherNodeSavedSinceTheLoad) {
  load("\"\",0\r\n" + entryLine("A", 500, "03-01-1991") + entryLine("SysOp", 100, "03-03-1991"));
  // Another node's caller finished a game meanwhile.
  h.writeFile("SKAMP.SCO", "\"\",0\r\n" + entryLine("A", 500, "03-01-1991") +
                               entryLine("Bob", 200, "03-14-1991") +
                               entryLine("SysOp", 100, "03-03-1991"));
  h.pressKeys("N\r\r");
  h.s.accountBalance = 1100;
  EXPECT_TRUE(h.endsProgram([&] { finishGame(h.s); }));
  EXPECT_EQ(h.readFile("SKAMP.SCO"), "\"\",0\r\n" + entryLine("SysOp", 1100, "03-14-1991") +
                                         entryLine("A", 500, "03-01-1991") +
                                         entryLine("Bob", 200, "03-14-1991"));
  // What the end of the visit shows is the file as saved.
  EXPECT_EQ(h.s.scores.records.size(), 3u);
}

// The month boundary: the disk as this visit left it, or as another node left it.
struct MonthCase {
  const char* what;
  platform::WallTime loadTime;
  std::string fileAtLoad;
  std::string fileAtSave;  // empty: nobody else wrote
  platform::WallTime saveTime;
  std::string expected;
};

TEST(SaveScoresMonth, RollOverIsKeptOrTakenFromTheDisk) {
  const platform::WallTime mar31{1991, 3, 31, 23, 50, 0, 0};
  const platform::WallTime apr1{1991, 4, 1, 0, 10, 0, 0};
  const std::string march = "\"Old\",7\r\n" + entryLine("Lead", 900, "03-30-1991") +
                            entryLine("SysOp", 100, "03-02-1991");
  const std::string aprilByOther = "\"Lead\",900\r\n" + entryLine("Bob", 1000, "04-01-1991");
  const MonthCase cases[] = {
      {"this visit rolled over, the disk did not", apr1, march, "", apr1,
       "\"Lead\",900\r\n" + entryLine("SysOp", 0, "04-01-1991")},
      {"both rolled over; the other saved first", apr1, march, aprilByOther, apr1,
       "\"Lead\",900\r\n" + entryLine("Bob", 1000, "04-01-1991") +
           entryLine("SysOp", 0, "04-01-1991")},
      {"the visit crossed into April, nobody wrote", mar31, march, "", apr1,
       "\"Old\",7\r\n" + entryLine("Lead", 900, "03-30-1991") +
           entryLine("SysOp", 100, "04-01-1991")},
      // The disk's month stands; the balance goes in as the visit holds it.
      {"the visit crossed into April, another node rolled over", mar31, march, aprilByOther, apr1,
       "\"Lead\",900\r\n" + entryLine("Bob", 1000, "04-01-1991") +
           entryLine("SysOp", 100, "04-01-1991")},
  };
  for (const MonthCase& c : cases) {
    SCOPED_TRACE(c.what);
    DoorHarness h(c.loadTime);
    h.startLocal();
    h.writeFile("SKAMP.SCO", c.fileAtLoad);
    h.loadScores();
    h.settleAndLeaveMenu();
    if (!c.fileAtSave.empty()) h.writeFile("SKAMP.SCO", c.fileAtSave);
    h.clock.set(c.saveTime);
    h.pressKeys("N\r\r");
    EXPECT_TRUE(h.endsProgram([&] { finishGame(h.s); }));
    EXPECT_EQ(h.readFile("SKAMP.SCO"), c.expected);
  }
}

// Pending records at the month's end: one kept in the old month counts for it (and for its
// leader) before the roll-over; one kept in the new month while the file still holds the old
// one is the caller's balance to build on, or waits on disk for the save that rolls over.
TEST(SaveScoresMonth, PendingRecordsCountInTheMonthTheyWereKeptIn) {
  const platform::WallTime dec31{2026, 12, 31, 23, 50, 0, 0};
  const platform::WallTime jan1{2027, 1, 1, 0, 10, 0, 0};
  const std::string december =
      "\"Old\",7\r\n" + entryLine("A", 5000, "12-01-2026") + entryLine("SysOp", 100, "12-30-2026");
  struct Case {
    const char* what;
    platform::WallTime loadTime;
    std::string pending;
    double balanceAtLoad;
    double winnings;
    std::string expected;
    bool pendingLeft;
  };
  const Case cases[] = {
      {"kept on 31 December: last month's leader", jan1, entryLine("Big", 9000, "12-31-2026"), 0,
       1000, "\"Big\",9000\r\n" + entryLine("SysOp", 1000, "01-01-2027"), false},
      {"kept on 31 December, not the leader", jan1, entryLine("C", 300, "12-31-2026"), 0, 1000,
       "\"A\",5000\r\n" + entryLine("SysOp", 1000, "01-01-2027"), false},
      {"the caller's own, kept on 1 January", jan1, entryLine("SysOp", 5000, "01-01-2027"), 5000,
       1000, "\"A\",5000\r\n" + entryLine("SysOp", 6000, "01-01-2027"), false},
      {"another's, kept on 1 January", jan1, entryLine("New", 300, "01-01-2027"), 0, 1000,
       "\"A\",5000\r\n" + entryLine("SysOp", 1000, "01-01-2027") +
           entryLine("New", 300, "01-01-2027"),
       false},
      // The visit began in December: its table stays December's, and January's record waits
      // for the save that rolls over...
      {"kept on 1 January, saved into December's table", dec31, entryLine("New", 300, "01-01-2027"),
       100, 1000,
       "\"Old\",7\r\n" + entryLine("A", 5000, "12-01-2026") +
           entryLine("SysOp", 1100, "01-01-2027"),
       true},
      // ...unless the caller's January result leads it, which makes the file January's.
      {"kept on 1 January, the caller leading December's table into January", dec31,
       entryLine("New", 300, "01-01-2027"), 100, 10000,
       "\"Old\",7\r\n" + entryLine("SysOp", 10100, "01-01-2027") +
           entryLine("A", 5000, "12-01-2026") + entryLine("New", 300, "01-01-2027"),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorHarness h(c.loadTime);
    h.startLocal();
    h.writeFile("SKAMP.SCO", december);
    h.writeFile("SKAMP.SCO.9-0.PND", c.pending);
    h.loadScores();
    h.settleAndLeaveMenu();
    EXPECT_EQ(h.s.accountBalance, c.balanceAtLoad);
    h.clock.set(jan1);
    h.s.accountBalance += c.winnings;
    h.pressKeys("N\r\r");
    EXPECT_TRUE(h.endsProgram([&] { finishGame(h.s); }));
    EXPECT_EQ(h.readFile("SKAMP.SCO"), c.expected);
    EXPECT_EQ(h.fileExists("SKAMP.SCO.9-0.PND"), c.pendingLeft);
  }
}

// A door directory passed in: the visit reads and writes its files there, whatever the current
// directory (which here holds none of them).
TEST(GivenDoorDirectory, AVisitKeepsToIt) {
  const test_support::TempDir door("skamp-given-");
  test_support::placeShippedFiles(door.path());
  DoorHarness h;
  h.s.doorDirectory = door.path().string();
  h.startLocal();
  h.loadScores();
  h.settleAndLeaveMenu();
  h.s.accountBalance = 300;
  h.pressKeys("N\r\r");
  EXPECT_TRUE(h.endsProgram([&] { finishGame(h.s); }));
  EXPECT_NE(door.read("SKAMP.SCO").find(entryLine("SysOp", 300, "03-14-1991")), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(h.dir())) << "nothing in the current directory";
  EXPECT_TRUE(h.endsProgram([&] { errorTrap(h.s, 53, kLocationInstructions); }));
  EXPECT_TRUE(door.has("DPERR.LOG"));
  EXPECT_TRUE(std::filesystem::is_empty(h.dir()));
}

// A record left waiting for January: the next load rolls December's table over as that
// record's save did, and the next save takes it up.
TEST(SaveScoresMonth, ARecordWaitingForItsMonthIsTheNewMonthsFirstEntry) {
  DoorHarness h({2027, 1, 1, 8, 0, 0, 0});
  h.startLocal();
  h.writeFile("SKAMP.SCO", "\"Old\",7\r\n" + entryLine("A", 5000, "12-01-2026") +
                               entryLine("SysOp", 1100, "01-01-2027"));
  h.writeFile("SKAMP.SCO.9-0.PND", entryLine("New", 300, "01-01-2027"));
  h.loadScores();
  EXPECT_EQ(h.s.scores.highScorerName, "A");
  EXPECT_EQ(h.s.scores.highScore, 5000);
  ASSERT_EQ(h.s.scores.records.size(), 1u);
  EXPECT_EQ(h.s.scores.records[0].playerName, "New");
  EXPECT_FALSE(h.s.scores.playerFound);
  h.settleAndLeaveMenu();
  h.s.accountBalance = 700;
  h.pressKeys("N\r\r");
  EXPECT_TRUE(h.endsProgram([&] { finishGame(h.s); }));
  EXPECT_EQ(h.readFile("SKAMP.SCO"), "\"A\",5000\r\n" + entryLine("SysOp", 700, "01-01-2027") +
                                         entryLine("New", 300, "01-01-2027"));
  EXPECT_FALSE(h.fileExists("SKAMP.SCO.9-0.PND"));
}

TEST(SaveScores, AFullTableTakesANewPlayerOnlyOverItsLowestEntry) {
  struct Case {
    double balance;
    bool taken;
  };
  for (const Case c : {Case{5000, true}, Case{1000, true}, Case{999, false}}) {
    SCOPED_TRACE(c.balance);
    DoorHarness fresh;
    fresh.startLocal();
    const std::string before = rankedFile(150);
    fresh.writeFile("SKAMP.SCO", before);
    fresh.loadScores();
    fresh.pressKeys("\r4\rY\rN\r\r");
    fresh.endsProgram([&] {
      openNewRecord(fresh.s);
      runMainMenu(fresh.s);
    });
    EXPECT_EQ(fresh.s.scores.records.size(), 150u);
    fresh.s.accountBalance = c.balance;
    EXPECT_TRUE(fresh.endsProgram([&] { finishGame(fresh.s); }));
    const std::string after = fresh.readFile("SKAMP.SCO");
    if (!c.taken) {
      EXPECT_EQ(after, before);
      continue;
    }
    EXPECT_EQ(fresh.s.scores.records.size(), 150u);
    EXPECT_EQ(after.find("\"P150\""), std::string::npos);  // the lowest made way
    EXPECT_NE(after.find(entryLine("SysOp", static_cast<long>(c.balance), "03-14-1991")),
              std::string::npos);
    EXPECT_NE(after.find("\"P149\""), std::string::npos);
  }
}

TEST_F(SaveScoresTest, ANameWithADoubleQuoteIsStoredSoItReadsBack) {
  h.s.callerName = "Bob \"Ace\" Lee";
  load("\"\",0\r\n" + entryLine("A", 500, "03-01-1991"));
  save(1000);
  EXPECT_EQ(h.readFile("SKAMP.SCO"), "\"\",0\r\n" + entryLine("Bob 'Ace' Lee", 1000, "03-14-1991") +
                                         entryLine("A", 500, "03-01-1991"));
  // The caller's next visit finds the same entry.
  h.loadScores();
  EXPECT_EQ(h.s.scores.records.size(), 2u);
  EXPECT_TRUE(h.s.scores.playerFound);
  EXPECT_EQ(h.s.scores.playerIndex, 0u);
}

// An "ANSI bomb" in a name reaches neither the file nor, through it, any other caller's
// screen; the caller keeps one entry across visits.
TEST_F(SaveScoresTest, ANameWithControlBytesIsStoredAndShownHarmless) {
  h.s.callerName = "Eve\x1b[2J\x07\x7f";
  load("\"\",0\r\n" + entryLine("A", 500, "03-01-1991"));
  save(1000);
  const std::string file = h.readFile("SKAMP.SCO");
  EXPECT_EQ(file, "\"\",0\r\n" + entryLine("Eve?[2J??", 1000, "03-14-1991") +
                      entryLine("A", 500, "03-01-1991"));
  h.loadScores();
  EXPECT_TRUE(h.s.scores.playerFound);
  EXPECT_EQ(h.s.scores.playerIndex, 0u);
  // A file written before names were cleaned: read clean, so no screen or bulletin gets them.
  const ScoreTable old = parseScoreFile(
      "\"Top\x1b[5m\",9\r\n" + entryLine("Mal\x1b[2J", 5, "03-01-1991"), "Ann", "03-14-1991");
  EXPECT_EQ(old.highScorerName, "Top?[5m");
  EXPECT_EQ(old.records[0].playerName, "Mal?[2J");
  EXPECT_EQ(scoreFileText(old).find('\x1b'), std::string::npos);
}

TEST_F(SaveScoresTest, AFailedWriteLeavesTheOldFile) {
  load(kFourPlayers);
  h.s.accountBalance = 99999;
  // Writes past a few bytes fail (EFBIG) while the limit holds.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tiny = old;
  tiny.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
  int location = -1;
  try {
    finishGame(h.s);
  } catch (const DoorFailure& f) {
    location = f.location;
  } catch (const DoorEnd&) {
  }
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(location, kLocationSaveScores);
  EXPECT_EQ(h.readFile("SKAMP.SCO"), kFourPlayers);
}

// Another node holding the lock file beside the score file for a moment.
class OtherNode {
 public:
  explicit OtherNode(int operation) : fd_(open("SKAMP.SCO.LCK", O_RDWR | O_CREAT, 0644)) {
    EXPECT_EQ(flock(fd_, operation), 0);
  }
  ~OtherNode() {
    if (worker_.joinable()) worker_.join();
    close(fd_);
  }
  // After a moment, runs f and lets go of the lock.
  template <class F>
  void releaseLater(F f) {
    worker_ = std::thread([this, f] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      f();
      flock(fd_, LOCK_UN);
    });
  }

 private:
  int fd_;
  std::thread worker_;
};

// A save replaces the file whole, so a load needs no lock: it reads the file as it stands while
// another node holds the lock for its save.
TEST(ScoreFileLock, ALoadDoesNotWaitForAWriter) {
  DoorHarness h;
  h.writeFile("SKAMP.SCO", "\"Old\",1\r\n");
  OtherNode writer(LOCK_EX);
  writer.releaseLater([] {});
  h.loadScores();
  EXPECT_EQ(h.s.scores.highScorerName, "Old");
}

TEST_F(SaveScoresTest, ASaveWaitsForReadersToFinish) {
  load(kFourPlayers);
  std::string seenByReader;
  {
    OtherNode reader(LOCK_SH);
    reader.releaseLater([&] { seenByReader = h.readFile("SKAMP.SCO"); });
    save(600);
  }
  EXPECT_EQ(seenByReader, kFourPlayers);
  EXPECT_EQ(
      h.readFile("SKAMP.SCO").rfind("\"Old\",7\r\n" + entryLine("SysOp", 600, "03-14-1991"), 0),
      0u);
}

namespace fs = std::filesystem;

// The save's waits, shortened for a test.
void shortenWaits(DoorSession& s, int tellMs, int limitMs) {
  s.scoreWaits.tell = std::chrono::milliseconds(tellMs);
  s.scoreWaits.limit = std::chrono::milliseconds(limitMs);
}

// Pending records beside SKAMP.SCO in the current directory, by name.
std::vector<std::string> pendingRecords() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator("."))
    if (e.path().extension() == ".PND") names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> temporaries(const fs::path& dir = ".") {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".tmp") names.push_back(e.path().filename());
  return names;
}

int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// What both screens show while a save waits, as the caller receives it.
const std::string kSavingBytes = "\x1b[12;15H\x1b[1;37;40m" + std::string(kSavingLine) + "\r\n";

// A caller's visit at its save, with another node holding the lock.
class SlowSave : public ::testing::Test {
 protected:
  void SetUp() override {
    h.startCaller();
    h.writeFile("SKAMP.SCO", kFourPlayers);
    h.loadScores();
  }
  // Saves the balance; the caller declines the list and leaves.
  bool save(double balance) {
    h.s.accountBalance = balance;
    h.caller.type("N\r\r");
    return h.endsProgram([&] { finishGame(h.s); });
  }
  // Waits (bounded) until the caller has received part.
  bool callerSees(const std::string& part) { return h.caller.awaitReceived(part); }
  // Waits (bounded) until the save has begun: the new table is staged beside SKAMP.SCO, and the
  // door has said its last word to the caller before it waits for the lock.
  static bool saveBegun() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (temporaries().empty()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  DoorHarness h;
};

// Past a moment the caller is told on both screens; the save goes on once the lock comes.
TEST_F(SlowSave, TheCallerIsToldOnBothScreensWhileTheSaveWaits) {
  shortenWaits(h.s, 100, 30000);
  std::string localRow;
  {
    OtherNode other(LOCK_EX);
    other.releaseLater([&] {
      EXPECT_TRUE(callerSees(kSavingLine));
      localRow = testing::screenRow(h.s, 12);
    });
    EXPECT_TRUE(save(1100));
  }
  EXPECT_EQ(localRow.substr(0, 14 + std::string(kSavingLine).size()),
            std::string(14, ' ') + kSavingLine);
  const std::string seen = h.caller.received();
  EXPECT_EQ(occurrences(seen, kSavingBytes), 1);
  // After the line: the question, on a cleared screen.
  EXPECT_LT(seen.find(kSavingBytes), seen.find("Do you wish to see the scores ("));
  EXPECT_EQ(h.readFile("SKAMP.SCO")
                .rfind("\"Old\",7\r\n" + entryLine("Ann Caller", 1100, "03-14-1991"), 0),
            0u);
  EXPECT_TRUE(pendingRecords().empty());
  EXPECT_TRUE(temporaries().empty());
}

// Another node stopped while it holds the lock: the result waits beside the file, and the
// visit goes on as if it were saved.
TEST_F(SlowSave, ALockHeldPastTheLimitKeepsTheResultAsAPendingRecord) {
  shortenWaits(h.s, 50, 400);
  {
    OtherNode stopped(LOCK_EX);
    EXPECT_TRUE(save(1100));
  }
  EXPECT_EQ(h.readFile("SKAMP.SCO"), kFourPlayers);
  const std::vector<std::string> pending = pendingRecords();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_TRUE(pending[0].starts_with("SKAMP.SCO." + std::to_string(getpid()) + "-")) << pending[0];
  EXPECT_EQ(h.readFile(pending[0]), entryLine("Ann Caller", 1100, "03-14-1991"));
  EXPECT_TRUE(temporaries().empty());
  // The visit's table holds the result, as the score list shows it.
  EXPECT_TRUE(h.s.scores.keptPending);
  EXPECT_EQ(h.s.scores.records[0].playerName, "Ann Caller");
  EXPECT_EQ(h.s.scores.records[0].score, 1100);
  EXPECT_EQ(h.s.scores.records.size(), 5u);
  EXPECT_EQ(occurrences(h.caller.received(), kSavingBytes), 1);

  // The next save, with the lock free, merges the record and deletes it.
  DoorHarness next;
  next.startLocal();
  fs::copy_file(h.dir() + "/SKAMP.SCO", next.dir() + "/SKAMP.SCO",
                fs::copy_options::overwrite_existing);
  fs::copy_file(h.dir() + "/" + pending[0], next.dir() + "/" + pending[0]);
  next.s.callerName = "B";
  next.loadScores();
  next.s.accountBalance = 350;
  next.pressKeys("N\r\r");
  EXPECT_TRUE(next.endsProgram([&] { finishGame(next.s); }));
  EXPECT_EQ(next.readFile("SKAMP.SCO"),
            "\"Old\",7\r\n" + entryLine("Ann Caller", 1100, "03-14-1991") +
                entryLine("A", 500, "03-01-1991") + entryLine("B", 350, "03-14-1991") +
                entryLine("C", 300, "03-04-1991") + entryLine("SysOp", 100, "03-03-1991"));
  EXPECT_TRUE(pendingRecords().empty());
}

// The visit ends while the caller is being told (here the caller hangs up once the save has
// begun): the game was finished, so its result is still kept.
TEST_F(SlowSave, AVisitThatEndsWhileTheCallerIsToldKeepsTheResult) {
  shortenWaits(h.s, 1000, 30000);
  {
    OtherNode stopped(LOCK_EX);
    std::thread hangUp([&] {
      EXPECT_TRUE(callerSees("\x0c"));  // the save's clear screen
      EXPECT_TRUE(saveBegun());
      h.caller.hangUp();
    });
    EXPECT_TRUE(h.endsProgram([&] {
      h.s.accountBalance = 1100;
      finishGame(h.s);
    }));
    hangUp.join();
  }
  EXPECT_EQ(h.readFile("SKAMP.SCO"), kFourPlayers);
  const std::vector<std::string> pending = pendingRecords();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(h.readFile(pending[0]), entryLine("Ann Caller", 1100, "03-14-1991"));
}

TEST_F(SaveScoresTest, TheLockComingAtOnceOrSoonTellsNothing) {
  load(kFourPlayers);
  {
    OtherNode reader(LOCK_SH);
    reader.releaseLater([] {});
    save(600);
  }
  EXPECT_EQ(h.s.console->screen.rowText(12).find(kSavingLine), std::string::npos);
  EXPECT_TRUE(pendingRecords().empty());
}

// Pending records are merged by every save, as their own saves would have put them, and
// deleted; merging one twice changes nothing.
TEST(SaveScoresPending, EverySaveMergesThePendingRecordsItFinds) {
  const std::string table = "\"Old\",7\r\n" + entryLine("A", 500, "03-01-1991") +
                            entryLine("B", 300, "03-02-1991") +
                            entryLine("SysOp", 100, "03-03-1991");
  const std::string saved = "\"Old\",7\r\n" + entryLine("A", 500, "03-01-1991") +
                            entryLine("B", 300, "03-02-1991") +
                            entryLine("SysOp", 150, "03-14-1991");
  struct Case {
    const char* what;
    std::vector<std::string> records;
    std::string expected;
  };
  const Case cases[] = {
      {"none", {}, saved},
      {"a new player",
       {entryLine("C", 200, "03-10-1991")},
       "\"Old\",7\r\n" + entryLine("A", 500, "03-01-1991") + entryLine("B", 300, "03-02-1991") +
           entryLine("C", 200, "03-10-1991") + entryLine("SysOp", 150, "03-14-1991")},
      {"a player's later balance",
       {entryLine("B", 600, "03-12-1991")},
       "\"Old\",7\r\n" + entryLine("B", 600, "03-12-1991") + entryLine("A", 500, "03-01-1991") +
           entryLine("SysOp", 150, "03-14-1991")},
      {"one already in the file (merged before a crash)",
       {entryLine("A", 500, "03-01-1991")},
       saved},
      {"an older balance than the file's", {entryLine("A", 450, "03-01-1991")}, saved},
      {"this caller's own older one", {entryLine("SysOp", 120, "03-12-1991")}, saved},
      {"another month's", {entryLine("C", 900, "02-27-1991")}, saved},
      {"one cut short", {"\"Half\r\n"}, saved},
      {"several",
       {entryLine("C", 200, "03-10-1991"), entryLine("C", 250, "03-11-1991"),
        entryLine("D", 1000, "03-11-1991")},
       "\"Old\",7\r\n" + entryLine("D", 1000, "03-11-1991") + entryLine("A", 500, "03-01-1991") +
           entryLine("B", 300, "03-02-1991") + entryLine("C", 250, "03-11-1991") +
           entryLine("SysOp", 150, "03-14-1991")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorHarness h;
    h.startLocal();
    h.writeFile("SKAMP.SCO", table);
    h.loadScores();
    // Written after this visit loaded, by nodes that could not have the lock.
    for (std::size_t i = 0; i < c.records.size(); ++i)
      h.writeFile("SKAMP.SCO.9" + std::to_string(i) + "-0.PND", c.records[i]);
    h.s.accountBalance = 150;
    h.pressKeys("N\r\r");
    EXPECT_TRUE(h.endsProgram([&] { finishGame(h.s); }));
    EXPECT_EQ(h.readFile("SKAMP.SCO"), c.expected);
    EXPECT_TRUE(pendingRecords().empty());
    EXPECT_FALSE(h.s.scores.keptPending);
  }
}

// A load counts pending records as saved: a caller whose last save waits beside the file
// plays on from its balance.
TEST(LoadScores, PendingRecordsCountAsSaved) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> records;
    bool found;
    int playerIndex;  // -1: none
    double balance;
    std::size_t recordCount;
  };
  const std::string march =
      "\"Old\",7\r\n" + entryLine("A", 500, "03-01-1991") + entryLine("SysOp", 100, "03-03-1991");
  const Case cases[] = {
      {"none", march, {}, true, 1, 100, 2},
      {"the caller's later balance",
       march,
       {entryLine("SysOp", 900, "03-10-1991")},
       true,
       0,
       900,
       2},
      {"another player's", march, {entryLine("New", 300, "03-10-1991")}, true, 2, 100, 3},
      {"another month's", march, {entryLine("SysOp", 900, "02-10-1991")}, true, 1, 100, 2},
      {"in a file of last month",
       "\"Old\",7\r\n" + entryLine("SysOp", 100, "02-03-1991"),
       {entryLine("SysOp", 900, "02-10-1991")},
       false,
       -1,
       900,
       1},
      {"in an empty table",
       "\"Old\",7\r\n",
       {entryLine("SysOp", 900, "03-10-1991")},
       true,
       0,
       900,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorHarness h;
    h.writeFile("SKAMP.SCO", c.file);
    for (std::size_t i = 0; i < c.records.size(); ++i)
      h.writeFile("SKAMP.SCO.9" + std::to_string(i) + "-0.PND", c.records[i]);
    h.s.callerName = "SysOp";
    h.loadScores();
    const ScoreTable& t = h.s.scores;
    EXPECT_EQ(t.playerFound, c.found);
    EXPECT_EQ(t.playerIndex ? static_cast<int>(*t.playerIndex) : -1, c.playerIndex);
    EXPECT_EQ(t.records.size(), c.recordCount);
    double balance = -1;
    for (const ScoreRecord& r : t.records)
      if (r.playerName == "SysOp") balance = r.score;
    EXPECT_EQ(balance, c.balance);
    for (std::size_t i = 1; i < t.records.size(); ++i)
      EXPECT_GE(t.records[i - 1].score, t.records[i].score);
    // Loading deletes nothing: only a save under the lock does.
    EXPECT_EQ(pendingRecords().size(), c.records.size());
  }
}

// Sysops share one table between door directories by linking SKAMP.SCO: both directories'
// players reach the one table, the links stay links, and every directory takes one lock.
TEST(SaveScoresShared, ATableLinkedIntoTwoDoorDirectoriesTakesBothPlayers) {
  const test_support::TempDir shared("skamp-shared-");
  shared.write("SKAMP.SCO", "\"\",0\r\n");
  const std::string table = shared.file("SKAMP.SCO");
  const struct {
    const char* name;
    double balance;
  } players[] = {{"Ann Caller", 5000}, {"Bob Caller", 7000}};
  for (const auto& p : players) {
    SCOPED_TRACE(p.name);
    DoorHarness h;
    fs::create_symlink(table, "SKAMP.SCO");
    h.startLocal();
    h.s.callerName = p.name;
    h.loadScores();
    h.s.accountBalance = p.balance;
    h.pressKeys("N\r\r");
    EXPECT_TRUE(h.endsProgram([&] { finishGame(h.s); }));
    EXPECT_TRUE(fs::is_symlink("SKAMP.SCO"));
    EXPECT_EQ(fs::read_symlink("SKAMP.SCO"), table);
    EXPECT_FALSE(fs::exists("SKAMP.SCO.LCK"));
    EXPECT_TRUE(temporaries().empty());
  }
  EXPECT_EQ(shared.read("SKAMP.SCO"), "\"\",0\r\n" + entryLine("Bob Caller", 7000, "03-14-1991") +
                                          entryLine("Ann Caller", 5000, "03-14-1991"));
  EXPECT_TRUE(shared.has("SKAMP.SCO.LCK"));
  EXPECT_TRUE(temporaries(shared.path()).empty());
}

// A save killed after writing its temporary left it behind: the next save removes it, but never
// the temporary of a node whose save is under way.
TEST_F(SaveScoresTest, ASaveRemovesTheTemporariesOfKilledSavesOnly) {
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const pid_t live = fork();
  if (live == 0) {
    pause();
    _exit(0);
  }
  const std::string killed = "SKAMP.SCO." + std::to_string(dead) + "-0.tmp";
  const std::string underWay = "SKAMP.SCO." + std::to_string(live) + "-0.tmp";
  h.writeFile(killed, "\"\",0\r\n");
  h.writeFile(underWay, "\"\",0\r\n");
  load(kFourPlayers);
  save(600);
  kill(live, SIGKILL);
  waitpid(live, nullptr, 0);
  EXPECT_FALSE(h.fileExists(killed));
  EXPECT_TRUE(h.fileExists(underWay));
  EXPECT_EQ(h.readFile("SKAMP.SCO").find(entryLine("SysOp", 600, "03-14-1991")), 9u);
}

TEST(ScoreFileText, WritesNumbersPlainAndEveryLineWithCrLf) {
  ScoreTable t;
  t.highScorerName = "";
  t.highScore = 0;
  t.records = {{"SysOp", 1666000, "03-14-1991"}, {"Ann", -5, "03-01-1991"}};
  EXPECT_EQ(scoreFileText(t),
            "\"\",0\r\n\"SysOp\",1666000,\"03-14-1991\"\r\n\"Ann\",-5,\"03-01-1991\"\r\n");
}

// Whatever the reader takes from a file, the writer puts back so that it reads the same: large
// and fractional scores keep every digit instead of an exponent, an exponent read is taken
// whole, and a number beyond a double's range reads as the largest one.
TEST(ScoreFileText, EveryScoreReadIsWrittenPlainAndReadsBackTheSame) {
  const std::string huge(400, '9');
  const double largest = std::numeric_limits<double>::max();
  const struct {
    std::string written;
    double value;
  } cases[] = {
      {"1000000000000000", 1e15},
      {"16555555555555555555555", 1.6555555555555555e22},
      {"0.0000001", 1e-7},
      {"-12345678901234567890", -1.2345678901234567e19},
      {huge, largest},
      {"-" + huge, -largest},
      // Exponent forms, as older files or a hand edit may hold them.
      {"2.5E+07", 2.5e7},
      {"1.5e3", 1500},
      {"7D2", 700},
      {"-3E-2", -0.03},
      {"12E", 12},  // an exponent without digits is no exponent
      {"1E400", largest},
  };
  for (const auto& c : cases) {
    const std::string label = c.written.substr(0, 30);
    const ScoreTable t =
        parseScoreFile("\"Top\"," + c.written + "\r\n\"Ann\"," + c.written + ",\"03-01-1991\"\r\n",
                       "Ann", "03-14-1991");
    EXPECT_EQ(t.highScore, c.value) << label;
    EXPECT_EQ(t.records[0].score, c.value) << label;
    const std::string text = scoreFileText(t);
    const std::size_t comma = text.find(',');
    const std::string number = text.substr(comma + 1, text.find('\r') - comma - 1);
    EXPECT_EQ(number.find_first_not_of("-0123456789."), std::string::npos) << number;
    const ScoreTable again = parseScoreFile(text, "Ann", "03-14-1991");
    EXPECT_EQ(again.highScore, c.value) << label;
    EXPECT_EQ(again.records[0].score, c.value) << label;
  }
}

TEST(SortScores, StableDescendingAndHarmlessOnTinyTables) {
  ScoreTable t;
  const double scores[] = {1, 3, 2, 3, 5};
  const char* names[] = {"a", "b", "c", "d", "e"};
  for (int i = 0; i < 5; ++i) t.records.push_back({names[i], scores[i], ""});
  sortScores(t);
  std::string order;
  for (const ScoreRecord& r : t.records) order += r.playerName;
  EXPECT_EQ(order, "ebdca");

  ScoreTable one;
  one.records = {{"x", 1, ""}};
  sortScores(one);
  ASSERT_EQ(one.records.size(), 1u);
  EXPECT_EQ(one.records[0].playerName, "x");

  ScoreTable none;
  sortScores(none);
  EXPECT_TRUE(none.records.empty());
}

}  // namespace
}  // namespace door
