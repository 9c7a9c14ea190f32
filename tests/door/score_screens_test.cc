// The score list on both screens, the two bulletins byte for byte, when bulletins are skipped
// or fail, the table they show (as saved on disk, or the visit's when the lock cannot be had),
// bulletins that are links, and the "Returning to" farewell.
#include "door/scores/score_screens.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "door/foundation/session.h"
#include "door/program/error_trap.h"
#include "door/scores/score_file.h"
#include "tests/door/door_harness.h"

namespace door {
namespace {

using testing::DoorHarness;
using testing::screenRow;
using testing::VisitOptions;

// Seventy copies of one byte, the rule drawn above and below the column header; screens indent it
// by four blanks, bulletins by five.
const std::string kRule(70, '\xCD');
// Rows below are built from blank counts so each column's width can be read off: 9 + "SysOp" + 20
// gives a 34-character lead before the score.
std::string blanks(int n) {
  return std::string(n, ' ');
}

TEST(EntryRow, ColumnsOfTheScoreList) {
  struct Case {
    ScoreRecord record;
    std::string row;
  };
  // The name is left-justified in 20 and followed by 5 blanks, so the 25-character name pushes its
  // score 5 columns right and the row grows to 69; the score is padded to 20; an empty record
  // still gets "$0" and 8 trailing blanks where the date would be, 62 characters in all.
  const Case cases[] = {
      // 64 characters: 9 blanks, SysOp, 20 blanks, $16,000, 13 blanks, the date.
      {{"SysOp", 16000, "03-14-1991"},
       blanks(9) + "SysOp" + blanks(20) + "$16,000" + blanks(13) + "03-14-1991"},
      {{"Ann", 1234567, "03-01-1991"},
       blanks(9) + "Ann" + blanks(22) + "$1,234,567" + blanks(10) + "03-01-1991"},
      {{"Somebody With A Long Name", 0, "03-01-1991"},
       blanks(9) + "Somebody With A Long Name" + blanks(5) + "$0" + blanks(18) + "03-01-1991"},
      {{"", 0, ""}, blanks(9) + blanks(20) + blanks(5) + "$0" + blanks(18) + blanks(8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record.playerName);
    EXPECT_EQ(entryRow(c.record), c.row);
  }
  // The fixed 64 holds only for names of at most 20 characters; the third case shows that longer
  // ones widen the row.
  EXPECT_EQ(entryRow(cases[0].record).size(), 64u);
}

// The high-scorer line comes from highScorerName and highScore, not from the records, so SysOp
// shows $16,000 there while its record holds $0; records are listed in the order given.
ScoreTable smallTable() {
  ScoreTable t;
  t.highScorerName = "SysOp";
  t.highScore = 16000;
  t.records = {{"Ann Caller", 1006000, "03-14-1991"}, {"SysOp", 0, "03-02-1991"}};
  return t;
}

const std::string kRowAnn =
    blanks(9) + "Ann Caller" + blanks(15) + "$1,006,000" + blanks(10) + "03-14-1991";
const std::string kRowSysOp = blanks(9) + "SysOp" + blanks(20) + "$0" + blanks(18) + "03-02-1991";

// Rows and cells are counted from 1: the title's 26 blanks put its first letter at cell(1, 27),
// and 26 + 27 + 27 fills the 80 columns, as does the rule row's 4 + 70 + 6.
TEST(ShowScores, ScreenRowsAndTheMenuFormReturns) {
  DoorHarness h;
  h.startLocal();
  h.s.scores = smallTable();
  h.pressKeys("\r");
  // A single ENTER at the prompt lets showScores return normally instead of ending the program.
  EXPECT_FALSE(h.endsProgram([&] { showScores(h.s); }));
  EXPECT_EQ(screenRow(h.s, 1), blanks(26) + "ScamperQuarryChaser! Scores" + blanks(27));
  EXPECT_EQ(screenRow(h.s, 2).substr(0, 63),
            blanks(18) + "Last Month's ScamperQuarryChaser! High Scorer");
  EXPECT_EQ(screenRow(h.s, 3).substr(0, 49), blanks(31) + "SysOp with $16,000");
  EXPECT_EQ(screenRow(h.s, 4), blanks(4) + kRule + blanks(6));
  EXPECT_EQ(screenRow(h.s, 5).substr(0, 65),
            blanks(9) + "Player Name              Score               Last Played");
  EXPECT_EQ(screenRow(h.s, 7).substr(0, 64), kRowAnn);
  EXPECT_EQ(screenRow(h.s, 8).substr(0, 64), kRowSysOp);
  EXPECT_EQ(screenRow(h.s, 20).substr(0, 28), "Press [ENTER] to continue...");
  const platform::Screen& screen = h.s.console->screen;
  EXPECT_EQ(screen.cell(1, 27).fg, 15);  // bright white
  EXPECT_EQ(screen.cell(2, 19).fg, 10);  // light green
  EXPECT_EQ(screen.cell(4, 5).fg, 4);    // red
  EXPECT_EQ(screen.cell(7, 10).fg, 15);
}

// The high-scorer line is centred as a whole, empty name included: " with $0" is 8 characters, so
// (80 - 8) / 2 gives the 36 blanks, as "SysOp with $16,000" (18) gives 31 in the test above.
TEST(ShowScores, AnEmptyHighScorer) {
  DoorHarness h;
  h.startLocal();
  h.s.scores.records.clear();
  h.pressKeys("\r");
  showScores(h.s);
  EXPECT_EQ(screenRow(h.s, 3).substr(0, 44), blanks(36) + " with $0");
}

// The first 13 entries fill rows 7 to 19; the 14th lands on row 20, where the 28-character prompt
// is written over its start and columns 28 to 63 still show its tail. Scores run from 19000 down
// by 1000.
TEST(ShowScores, FourteenEntriesPutTheEnterPromptOverTheLast) {
  DoorHarness h;
  h.startCaller();  // no screen length: the caller's list never pauses
  for (int i = 1; i <= 14; ++i)
    h.s.scores.records.push_back({'P' + std::to_string(i), 1000.0 * (20 - i), "03-01-1991"});
  h.caller.type("\r");
  showScores(h.s);
  EXPECT_EQ(screenRow(h.s, 19).substr(0, 64), entryRow(h.s.scores.records[12]));
  const std::string last = entryRow(h.s.scores.records[13]);
  EXPECT_EQ(screenRow(h.s, 20).substr(0, 28), "Press [ENTER] to continue...");
  EXPECT_EQ(screenRow(h.s, 20).substr(28, 36), last.substr(28));
}

// With colour off the very first position is sent as a bare "[1;1H" without its escape byte, while
// later positions keep theirs; the rows after the second rule follow it with no positioning of
// their own.
TEST(ShowScores, OnlyTheFirstPositionFollowsTheColourMode) {
  DoorHarness h;
  VisitOptions plain;
  plain.colour = false;
  h.startCaller(plain);
  h.s.scores = smallTable();
  h.caller.type("\r");
  showScores(h.s);
  const std::string seen = h.caller.received();
  EXPECT_NE(seen.find("[1;1H" + blanks(26) + "ScamperQuarryChaser! Scores\r\n"), std::string::npos);
  EXPECT_EQ(seen.find("\x1b[1;1H"), std::string::npos);
  EXPECT_NE(seen.find("\x1b[4;5H" + kRule + "\r\n"), std::string::npos);
  EXPECT_NE(seen.find("\x1b[5;10HPlayer Name"), std::string::npos);
  EXPECT_NE(seen.find("\x1b[6;5H" + kRule + "\r\n" + kRowAnn + "\r\n" + kRowSysOp + "\r\n"),
            std::string::npos);
  EXPECT_NE(seen.find("\x1b[20;1HPress [ENTER] to continue..."), std::string::npos);
}

// Two blank lines come first, then each line is preceded by a colour sequence; the 32-character
// "ScamperQuarryChaser! Top Scorers" is centred by 24 blanks, and every score row opens with the
// same 37;40 sequence.
const std::string kColourBulletin =
    "\r\n\r\n"
    "\x1b[37;40m\r\n" +
    blanks(24) + "ScamperQuarryChaser! Top Scorers\x1b[32;40m\r\n" + blanks(18) +
    "Last Month's ScamperQuarryChaser! High Scorer\r\n" + "\x1b[34;40m" + blanks(31) +
    "SysOp with $16,000\r\n" + "\x1b[31;40m" + blanks(5) + kRule + "\r\n" + "\x1b[34;40m" +
    blanks(9) + "Player Name              Score               Last Played\r\n" + "\x1b[31;40m" +
    blanks(5) + kRule + "\r\n" + "\x1b[37;40m" + kRowAnn + "\r\n" + "\x1b[37;40m" + kRowSysOp +
    "\r\n" + "\r\n";

// The plain bulletin starts with a form feed, joins heading and high scorer on one 64-character
// line centred by (80 - 64) / 2 = 8 blanks, indents the header by 10 and leaves a blank line
// between the second rule and the rows.
const std::string kPlainBulletin =
    "\x0c\r\n" + blanks(24) + "ScamperQuarryChaser! Top Scorers\r\n" + "\r\n\r\n" + blanks(8) +
    "Last Month's ScamperQuarryChaser! High Scorer SysOp with $16,000\r\n" + blanks(5) + kRule +
    "\r\n" + blanks(10) + "Player Name             Score               Last Played\r\n" +
    blanks(5) + kRule + "\r\n\r\n" + kRowAnn + "\r\n" + kRowSysOp + "\r\n" + "\r\n";

TEST(WriteBulletins, BothByteForByte) {
  DoorHarness h;
  h.s.scores = smallTable();
  h.s.config.colourBulletinPath = "BULL.SCR";
  h.s.config.plainBulletinPath = "BULL.BBS";
  writeBulletins(h.s);
  EXPECT_EQ(h.readFile("BULL.SCR"), kColourBulletin);
  EXPECT_EQ(h.readFile("BULL.BBS"), kPlainBulletin);
}

// The expected text begins straight after a line break, so the 79-character line must carry no
// leading blanks.
TEST(WriteBulletins, ALongHighScorerLineIsNotCentred) {
  DoorHarness h;
  h.s.scores = smallTable();
  h.s.scores.highScorerName = std::string(20, 'N');  // the plain line reaches 79 characters
  h.s.config.colourBulletinPath = "BULL.SCR";
  h.s.config.plainBulletinPath = "BULL.BBS";
  writeBulletins(h.s);
  const std::string expected = "\r\nLast Month's ScamperQuarryChaser! High Scorer " +
                               std::string(20, 'N') + " with $16,000\r\n";
  EXPECT_NE(h.readFile("BULL.BBS").find(expected), std::string::npos);
}

// colourWritten tells whether the colour bulletin is already on disk when the failure comes;
// neither case ever leaves a plain bulletin.
TEST(WriteBulletins, FailuresNameTheBulletinAndStopThere) {
  struct Case {
    const char* what;
    const char* colourPath;
    const char* plainPath;
    int errorNumber;
    int location;
    bool colourWritten;
  };
  // A missing directory fails the colour bulletin with 53 and the plain one is never written,
  // while an empty plain path fails with 64 only after BULL.SCR exists.
  const Case cases[] = {
      {"colour bulletin in a missing directory", "NODIR\\BULL.SCR", "BULL.BBS", 53,
       kLocationColourBulletin, false},
      {"no line 8", "BULL.SCR", "", 64, kLocationPlainBulletin, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorHarness h;
    h.s.scores = smallTable();
    h.s.config.colourBulletinPath = c.colourPath;
    h.s.config.plainBulletinPath = c.plainPath;
    try {
      writeBulletins(h.s);
      ADD_FAILURE() << "no failure";
    } catch (const DoorFailure& f) {
      EXPECT_EQ(f.errorNumber, c.errorNumber);
      EXPECT_EQ(f.location, c.location);
    }
    EXPECT_EQ(h.fileExists("BULL.SCR"), c.colourWritten);
    EXPECT_FALSE(h.fileExists("BULL.BBS"));
  }
}

// A board's shared bulletin folder that the door may not write, holding bulletins it may: they
// are rewritten where they stand rather than ending the visit in the error trap.
TEST(WriteBulletins, WritableBulletinsInAFolderTheDoorMayNotWrite) {
  // Needs root because the forked child gives up its groups and switches to uid and gid 65534,
  // which may write the 0666 files but not create anything in the 0755 folder made here by root.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
  DoorHarness h;
  h.s.scores = smallTable();
  // The harness directory is opened to others so the child can reach BULLS.
  ASSERT_EQ(chmod(h.dir().c_str(), 0755), 0);
  ASSERT_EQ(mkdir("BULLS", 0755), 0);
  h.writeFile("BULLS/BULL.SCR", "old");
  h.writeFile("BULLS/BULL.BBS", "old");
  ASSERT_EQ(chmod("BULLS/BULL.SCR", 0666), 0);
  ASSERT_EQ(chmod("BULLS/BULL.BBS", 0666), 0);
  // Backslash paths resolve with the folder separator, so these name the two files just made.
  h.s.config.colourBulletinPath = "BULLS\\BULL.SCR";
  h.s.config.plainBulletinPath = "BULLS\\BULL.BBS";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child reports by exit status: 2 when switching user fails, the failure's error number when
  // writeBulletins throws, 0 when both bulletins were written.
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    try {
      writeBulletins(h.s);
    } catch (const DoorFailure& f) {
      _exit(f.errorNumber);
    }
    _exit(0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The parent reads the files only after the child has exited, so both hold the child's output.
  EXPECT_NE(h.readFile("BULLS/BULL.SCR"), "old");
  EXPECT_NE(h.readFile("BULLS/BULL.BBS").find("Ann"), std::string::npos);
}

// The table as another node left it on disk: this visit's two players and one more, and a
// pending record of a fourth.
const std::string kRowBob =
    blanks(9) + "Bob" + blanks(22) + "$2,000,000" + blanks(10) + "03-14-1991";
const std::string kRowCy = blanks(9) + "Cy" + blanks(23) + "$500" + blanks(16) + "03-13-1991";
// Score file layout as read back: a first line with the high scorer's name and score, then one
// quoted name, score and date per record, lines ending in CRLF; the .PND file carries one more
// record in the same form.
void writeSavedTable(DoorHarness& h) {
  h.writeFile("SKAMP.SCO",
              "\"SysOp\",16000\r\n\"Ann Caller\",1006000,\"03-14-1991\"\r\n"
              "\"Cy\",500,\"03-13-1991\"\r\n\"SysOp\",0,\"03-02-1991\"\r\n");
  h.writeFile("SKAMP.SCO.77-0.PND", "\"Bob\",2000000,\"03-14-1991\"\r\n");
}
// Expected rows from disk: the pending Bob joins the saved records, and all four come out by
// falling score, 2,000,000 down to 0, not in file order.
std::string savedRows() {
  return kRowBob + "\r\n" + kRowAnn + "\r\n" + kRowCy + "\r\n" + kRowSysOp + "\r\n";
}
// Only the two records of smallTable, in their own order.
std::string visitRows() {
  return kRowAnn + "\r\n" + kRowSysOp + "\r\n";
}

// Another node holding the score file's lock, until it lets go (or the test ends).
class LockHolder {
 public:
  // The lock is taken through its own open file, so flock conflicts with the door's attempt even
  // inside this one process.
  LockHolder() : fd_(open("SKAMP.SCO.LCK", O_RDWR | O_CREAT, 0644)) {
    EXPECT_EQ(flock(fd_, LOCK_EX), 0);
  }
  // Joining first keeps the unlocking thread from touching a closed descriptor; closing releases
  // the lock if it was still held.
  ~LockHolder() {
    if (worker_.joinable()) worker_.join();
    close(fd_);
  }
  // Unlocks from a second thread while writeBulletins waits on the lock in this one; call at most
  // once, since assigning over a joinable std::thread terminates.
  void releaseAfter(std::chrono::milliseconds wait) {
    worker_ = std::thread([this, wait] {
      std::this_thread::sleep_for(wait);
      flock(fd_, LOCK_UN);
    });
  }

 private:
  int fd_;
  std::thread worker_;
};

// Bulletins show the table as it stands on disk when they are written (another node's player,
// a pending record), read and put in place under the lock; without the lock in time, or after
// a save of this visit that could not have it, this visit's own table.
TEST(WriteBulletins, TheTableAsSavedOrTheVisitsWithoutTheLock) {
  struct Case {
    const char* what;
    bool locked;          // another node holds the lock ...
    int releasedAfterMs;  // ... and lets go after this (0: not within the limit)
    bool keptPending;     // this visit's save could not have the lock
    std::string rows;
  };
  const Case cases[] = {
      {"the lock free", false, 0, false, savedRows()},
      {"the lock let go within the limit", true, 200, false, savedRows()},
      {"the lock held past the limit", true, 0, false, visitRows()},
      {"this visit's save went pending", true, 200, true, visitRows()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorHarness h;
    // A generous limit where the holder lets go after 200 ms, so the wait must succeed; 300 ms
    // where it never does, so the held case gives up quickly.
    h.s.scoreWaits.limit = std::chrono::milliseconds(c.releasedAfterMs > 0 ? 20000 : 300);
    writeSavedTable(h);
    h.s.scores = smallTable();
    // Even with the lock freed in time, a visit whose save went pending shows its own table.
    h.s.scores.keptPending = c.keptPending;
    h.s.config.colourBulletinPath = "BULL.SCR";
    h.s.config.plainBulletinPath = "BULL.BBS";
    {
      // The holder is destroyed, joining its thread and closing the lock file, before the
      // bulletins are read.
      std::unique_ptr<LockHolder> other;
      if (c.locked) other = std::make_unique<LockHolder>();
      if (other && c.releasedAfterMs > 0)
        other->releaseAfter(std::chrono::milliseconds(c.releasedAfterMs));
      writeBulletins(h.s);
    }
    const std::string colour = h.readFile("BULL.SCR");
    const std::string plain = h.readFile("BULL.BBS");
    const std::string rule = blanks(5) + kRule + "\r\n";
    // The first rule is followed by the header, so rule plus an empty line matches only the second
    // rule; the rows start two bytes after it and end with the bulletin's final blank line.
    EXPECT_EQ(plain.substr(plain.find(rule + "\r\n") + rule.size() + 2), c.rows + "\r\n");
    std::string colourRows;
    // Score rows are the only places where the 8-byte "\x1b[37;40m" is followed by blanks (the
    // title's is followed by a line break); each row is cut from after those 8 bytes up to and
    // including its CRLF.
    for (std::size_t at = colour.find("\x1b[37;40m" + blanks(9)); at != std::string::npos;
         at = colour.find("\x1b[37;40m" + blanks(9), at + 1))
      colourRows += colour.substr(at + 8, colour.find("\r\n", at) + 2 - at - 8);
    EXPECT_EQ(colourRows, c.rows);
    // Bulletins read the pending record; only a save merges and deletes it.
    EXPECT_TRUE(h.fileExists("SKAMP.SCO.77-0.PND"));
  }
}

// A board that keeps its bulletins elsewhere links them into place: they stay links.
TEST(WriteBulletins, BulletinsThatAreLinksStayLinks) {
  namespace fs = std::filesystem;
  // Both writes go through the links, one to an existing file and one creating its target, and
  // neither link is replaced by a regular file.
  DoorHarness h;
  h.s.scores = smallTable();
  fs::create_directory("bulletins");
  h.writeFile("bulletins/scores.ans", "old");
  fs::create_symlink("bulletins/scores.ans", "BULL.SCR");
  fs::create_symlink("bulletins/scores.asc", "BULL.BBS");  // to a file not there yet
  h.s.config.colourBulletinPath = "BULL.SCR";
  h.s.config.plainBulletinPath = "BULL.BBS";
  writeBulletins(h.s);
  EXPECT_TRUE(fs::is_symlink("BULL.SCR"));
  EXPECT_TRUE(fs::is_symlink("BULL.BBS"));
  EXPECT_EQ(h.readFile("bulletins/scores.ans"), kColourBulletin);
  EXPECT_EQ(h.readFile("bulletins/scores.asc"), kPlainBulletin);
  // No file ending in .tmp may be left beside the links or their targets.
  for (const auto& dir : {fs::path("."), fs::path("bulletins")})
    for (const auto& e : fs::directory_iterator(dir))
      EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

TEST(FinishVisit, SkipsBulletinsLocallyOrWithoutLine7) {
  struct Case {
    const char* what;
    bool local;
    const char* line7;
    bool written;
  };
  const Case cases[] = {
      {"local", true, "BULL.SCR", false},
      {"caller without line 7", false, "", false},
      {"caller with line 7", false, "BULL.SCR", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorHarness h;
    if (c.local) {
      h.startLocal();
      h.pressKeys("\r");
    } else {
      h.startCaller();
      h.caller.type("\r");
    }
    h.s.scores = smallTable();
    h.s.config.colourBulletinPath = c.line7;
    h.s.config.plainBulletinPath = "BULL.BBS";
    // finishVisit followed by closeDoor ends the program in each case; the one key answers the
    // farewell prompt.
    EXPECT_TRUE(h.endsProgram([&] {
      finishVisit(h.s);
      closeDoor(h.s);
    }));
    EXPECT_EQ(h.fileExists("BULL.SCR"), c.written);
    EXPECT_EQ(h.fileExists("BULL.BBS"), c.written);
  }
}

// The farewell puts "Returning to" at row 12, column 15, with the board name between two marker
// bytes in its own colours, then the prompt at row 14, and only after that the closing message.
TEST(FinishVisit, ReturningToTheBoardThenTheGoodbye) {
  DoorHarness h;
  h.startCaller();
  h.s.scores = smallTable();
  h.caller.type("\r");
  EXPECT_TRUE(h.endsProgram([&] {
    finishVisit(h.s);
    closeDoor(h.s);
  }));
  const std::string seen = h.caller.received();
  const std::string farewell =
      "\x1b[12;15H\x1b[1;37;40mReturning to \x1b[1;34;40m\xAE\x1b[1;32;40mThe Quarry"
      "\x1b[1;34;40m\xAF\x1b[1;37;40m ...\r\n\x1b[14;15H\x1b[1;37;40mPress [";
  const std::size_t at = seen.find(farewell);
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(seen.find("Closing Door and Returning to ", at), std::string::npos);
  // 14 blanks, 13 for "Returning to ", 12 for the marked name and 4 for " ..." make the 43
  // characters checked.
  EXPECT_EQ(screenRow(h.s, 12).substr(0, 43), blanks(14) + "Returning to \xAEThe Quarry\xAF ...");
}

// The first ENTER leaves the score list, the second answers the farewell prompt; a local visit
// names "Your Computer" where a caller's named "The Quarry".
TEST(ShowScores, TheEndOfVisitFormGoesOnToTheFarewell) {
  DoorHarness h;
  h.startLocal();
  h.s.scores = smallTable();
  h.pressKeys("\r\r");
  EXPECT_TRUE(h.endsProgram([&] {
    showScores(h.s);
    finishVisit(h.s);
    closeDoor(h.s);
  }));
  EXPECT_NE(screenRow(h.s, 12).find("Returning to \xAEYour Computer\xAF ..."), std::string::npos);
}

}  // namespace
}  // namespace door
