// SKAMP.SCO: loading (the month test, exact names, later duplicates, the reader's separators,
// the 150-slot limit), saving (order, stability, the number form), the save that merges into
// what another node wrote meanwhile, and the failures that end in the error trap.
#include "door/score_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "door/accounts.h"
#include "door/error_trap.h"
#include "door/session.h"
#include "tests/door/door_harness.h"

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
  int recordCount;
  bool found;
  int playerIndex;
  const char* highScorerName;
  double highScore;
};

const platform::WallTime kMarch14{1991, 3, 14, 10, 0, 0, 0};

const LoadCase kLoadCases[] = {
    {"only line 1", "\"SysOp\",16000\r\n", "SysOp", kMarch14, 0, false, 0, "SysOp", 16000},
    {"the delivered file", "\"\",0\r\n", "SysOp", kMarch14, 0, false, 0, "", 0},
    {"an older month", "\"Old\",5\r\n\"Ann\",100,\"02-20-1991\"\r\n", "Ann", kMarch14, 1, false, 0,
     "Old", 5},
    {"the same month of another year",
     "\"X\",0\r\n\"Ann\",100,\"03-31-1990\"\r\n",
     "Ann",
     {1991, 3, 5, 9, 0, 0, 0},
     1,
     true,
     1,
     "X",
     0},
    {"names compared exactly", "\"\",0\r\n\"SYSOP\",10,\"03-01-1991\"\r\n", "SysOp", kMarch14, 1,
     false, 0, "", 0},
    {"a trailing blank counts", "\"\",0\r\n\"Ann \",10,\"03-01-1991\"\r\n", "Ann", kMarch14, 1,
     false, 0, "", 0},
    {"the later duplicate wins",
     "\"\",0\r\n\"Ann\",30,\"03-01-1991\"\r\n\"Bob\",20,\"03-02-1991\"\r\n"
     "\"Ann\",10,\"03-03-1991\"\r\n",
     "Ann", kMarch14, 3, true, 3, "", 0},
    {"only slot 1's month counts",
     "\"\",0\r\n\"Lead\",90,\"03-02-1991\"\r\n\"Ann\",5,\"02-28-1991\"\r\n", "Ann", kMarch14, 2,
     true, 2, "", 0},
    {"blanks, lone line feeds and no last line end",
     "\"Hi\", 7\n  \"Lee, Ann\",  50 ,  \"03-01-1991\"\n\n\"Bob\",4,\"03-01-1991\"", "Lee, Ann",
     kMarch14, 2, true, 1, "Hi", 7},
};

TEST(LoadScores, Cases) {
  for (const LoadCase& c : kLoadCases) {
    SCOPED_TRACE(c.what);
    DoorHarness h(c.today);
    h.writeFile("SKAMP.SCO", c.file);
    h.s.callerName = c.caller;
    loadScores(h.s);
    const ScoreTable& t = h.s.scores;
    EXPECT_EQ(t.recordCount, c.recordCount);
    EXPECT_EQ(t.playerFound, c.found);
    EXPECT_EQ(t.playerIndex, c.playerIndex);
    EXPECT_EQ(t.highScorerName, c.highScorerName);
    EXPECT_EQ(t.highScore, c.highScore);
  }
}

TEST(LoadScores, ReadsEveryFieldOfAnEntry) {
  DoorHarness h;
  h.writeFile("SKAMP.SCO", "\"SysOp\",16000\r\n\"SysOp\",1666000,\"03-14-1991\"\r\n");
  h.s.callerName = "SysOp";
  loadScores(h.s);
  const ScoreRecord& r = h.s.scores.records[1];
  EXPECT_EQ(r.playerName, "SysOp");
  EXPECT_EQ(r.score, 1666000);
  EXPECT_EQ(r.lastPlayed, "03-14-1991");
  EXPECT_EQ(h.s.scores.records[2].playerName, "");  // unused slots stay empty
}

TEST(LoadScores, KeepsTheFirst150EntriesOfALongerFile) {
  DoorHarness h;
  std::string file = rankedFile(160);
  h.writeFile("SKAMP.SCO", file);
  h.s.callerName = "P155";  // beyond the table: not this visit's entry
  loadScores(h.s);
  EXPECT_EQ(h.s.scores.recordCount, 150);
  EXPECT_EQ(h.s.scores.records[150].playerName, "P150");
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
    loadScores(h.s);
  }
  void save(double balance) {
    h.s.accountBalance = balance;
    h.pressKeys("N\r\r");  // no list; Enter at the farewell
    EXPECT_TRUE(h.endsProgram([&] { saveScores(h.s); }));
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
    loadScores(fresh.s);
    fresh.s.accountBalance = c.balance;
    fresh.pressKeys("N\r\r");
    EXPECT_TRUE(fresh.endsProgram([&] { saveScores(fresh.s); }));
    EXPECT_EQ(fresh.readFile("SKAMP.SCO"), c.file);
  }
}

TEST_F(SaveScoresTest, UpdatesOnlyTheLaterOfTwoEntriesOfTheCaller) {
  load("\"\",0\r\n" + entryLine("SysOp", 30, "03-01-1991") + entryLine("SysOp", 10, "03-02-1991"));
  ASSERT_EQ(h.s.scores.playerIndex, 2);
  h.pressKeys("N\r\r");
  h.s.accountBalance = 20;
  EXPECT_TRUE(h.endsProgram([&] { saveScores(h.s); }));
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
  EXPECT_TRUE(h.endsProgram([&] { saveScores(h.s); }));
  EXPECT_EQ(h.readFile("SKAMP.SCO"), "\"\",0\r\n" + entryLine("SysOp", 1100, "03-14-1991") +
                                         entryLine("A", 500, "03-01-1991") +
                                         entryLine("Bob", 200, "03-14-1991"));
  // What the end of the visit shows is the file as saved.
  EXPECT_EQ(h.s.scores.recordCount, 3);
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
    loadScores(h.s);
    // The account as settleAccount leaves it; the menu is left at once.
    h.pressKeys("\r4\rY\r");
    h.endsProgram([&] {
      if (h.s.scores.playerFound) settleAccount(h.s);
      openNewRecord(h.s);
    });
    if (!c.fileAtSave.empty()) h.writeFile("SKAMP.SCO", c.fileAtSave);
    h.clock.set(c.saveTime);
    h.pressKeys("N\r\r");
    EXPECT_TRUE(h.endsProgram([&] { saveScores(h.s); }));
    EXPECT_EQ(h.readFile("SKAMP.SCO"), c.expected);
  }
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
    loadScores(fresh.s);
    fresh.pressKeys("\r4\rY\rN\r\r");
    fresh.endsProgram([&] { openNewRecord(fresh.s); });
    EXPECT_EQ(fresh.s.scores.recordCount, 150);
    fresh.s.accountBalance = c.balance;
    EXPECT_TRUE(fresh.endsProgram([&] { saveScores(fresh.s); }));
    const std::string after = fresh.readFile("SKAMP.SCO");
    if (!c.taken) {
      EXPECT_EQ(after, before);
      continue;
    }
    EXPECT_EQ(fresh.s.scores.recordCount, 150);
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
  loadScores(h.s);
  EXPECT_EQ(h.s.scores.recordCount, 2);
  EXPECT_TRUE(h.s.scores.playerFound);
  EXPECT_EQ(h.s.scores.playerIndex, 1);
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
  loadScores(h.s);
  EXPECT_TRUE(h.s.scores.playerFound);
  EXPECT_EQ(h.s.scores.playerIndex, 1);
  // A file written before names were cleaned: read clean, so no screen or bulletin gets them.
  const ScoreTable old = parseScoreFile(
      "\"Top\x1b[5m\",9\r\n" + entryLine("Mal\x1b[2J", 5, "03-01-1991"), "Ann", "03-14-1991");
  EXPECT_EQ(old.highScorerName, "Top?[5m");
  EXPECT_EQ(old.records[1].playerName, "Mal?[2J");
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
    saveScores(h.s);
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
  loadScores(h.s);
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

TEST(ScoreFileText, WritesNumbersPlainAndEveryLineWithCrLf) {
  ScoreTable t;
  t.highScorerName = "";
  t.highScore = 0;
  t.recordCount = 2;
  t.records[1] = {"SysOp", 1666000, "03-14-1991"};
  t.records[2] = {"Ann", -5, "03-01-1991"};
  t.records[3] = {"Unused", 1, "03-01-1991"};  // above recordCount: never written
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
    EXPECT_EQ(t.records[1].score, c.value) << label;
    const std::string text = scoreFileText(t);
    const std::size_t comma = text.find(',');
    const std::string number = text.substr(comma + 1, text.find('\r') - comma - 1);
    EXPECT_EQ(number.find_first_not_of("-0123456789."), std::string::npos) << number;
    const ScoreTable again = parseScoreFile(text, "Ann", "03-14-1991");
    EXPECT_EQ(again.highScore, c.value) << label;
    EXPECT_EQ(again.records[1].score, c.value) << label;
  }
}

TEST(SortScores, StableDescendingAndHarmlessOnTinyTables) {
  ScoreTable t;
  t.recordCount = 5;
  const double scores[] = {1, 3, 2, 3, 5};
  const char* names[] = {"a", "b", "c", "d", "e"};
  for (int i = 0; i < 5; ++i) t.records[i + 1] = {names[i], scores[i], ""};
  sortScores(t);
  std::string order;
  for (int i = 1; i <= 5; ++i) order += t.records[i].playerName;
  EXPECT_EQ(order, "ebdca");

  ScoreTable one;
  one.recordCount = 1;
  one.records[1] = {"x", 1, ""};
  one.records[2] = {"y", 9, ""};  // unused slot: must not move up
  sortScores(one);
  EXPECT_EQ(one.records[1].playerName, "x");
}

}  // namespace
}  // namespace door
