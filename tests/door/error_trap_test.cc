// The error trap: the DPERR.LOG record byte for byte, the messages both screens show, and the
// end of the visit with the line released and DTR up, also when the trap itself runs into a
// failure.
#include "door/program/error_trap.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "door/scores/score_screens.h"
#include "door/screens/instructions.h"
#include "door/terminal/output.h"
#include "tests/door/door_harness.h"

namespace door {
namespace {

using testing::DoorHarness;
using testing::screenRow;

const std::string kBrightWhite = "\x1b[1;37;40m";
const std::string kLightRed = "\x1b[1;31;40m";
// The caller receives this banner right after kBrightWhite, and the console cell where it starts
// is expected to have foreground 15.
const std::string kBanner = "\xAE Closing Door and Returning to your BBS -- Please Wait \xAF";

// Pads to the 80-column width screenRow returns, so a whole row can be compared; text must be at
// most 80 characters long.
std::string padded(const std::string& text) {
  return text + std::string(80 - text.size(), ' ');
}

// The first row of the local screen holding text, or 0.
int rowWith(const DoorSession& s, const std::string& text) {
  // Scans rows 1 to 25 from the top, so the first match wins; 0 means no row has the text, which
  // is why callers assert a positive row before reading row + 1.
  for (int row = 1; row <= 25; ++row)
    if (screenRow(s, row).find(text) != std::string::npos) return row;
  return 0;
}

TEST(ErrorNumberFor, EachFailureKindHasItsNumber) {
  using platform::FailureKind;
  // Both FileNotFound and PathNotFound give 53, so a missing directory reads to the sysop like a
  // missing file; Other falls back to 5.
  const struct {
    FailureKind kind;
    int number;
  } cases[] = {
      {FailureKind::FileNotFound, 53}, {FailureKind::PathNotFound, 53},
      {FailureKind::BadFileName, 64},  {FailureKind::PermissionDenied, 70},
      {FailureKind::DeviceIo, 57},     {FailureKind::DeviceUnavailable, 68},
      {FailureKind::BadMode, 54},      {FailureKind::InputPastEnd, 62},
      {FailureKind::DiskFull, 61},     {FailureKind::FileIo, 72},
      {FailureKind::Other, 5},
  };
  for (const auto& c : cases) EXPECT_EQ(errorNumberFor(c.kind), c.number);
}

TEST(AtLocation, TurnsAPlatformFailureIntoADoorFailureAtThatStep) {
  try {
    // The lambda only throws, so it names int as its return type to give atLocation a result type;
    // the failure must come back as a DoorFailure carrying this location and 53.
    atLocation(kLocationInstructions, []() -> int {
      throw platform::PlatformError(platform::FailureKind::FileNotFound, "SKAMP.TXT");
    });
    FAIL() << "no failure";
  } catch (const DoorFailure& f) {
    EXPECT_EQ(f.errorNumber, 53);
    EXPECT_EQ(f.location, kLocationInstructions);
  }
  // When nothing fails, atLocation hands back the callable's own result unchanged.
  EXPECT_EQ(atLocation(kLocationNone, [] { return 7; }), 7);
}

TEST(ErrorTrap, AppendsTheRecordByteForByte) {
  // A fixed start time makes the log's date and time exact: 12-25-1991 at 14:03:22, as
  // month-day-year and a 24-hour clock.
  DoorHarness h({1991, 12, 25, 14, 3, 22, 0});
  h.startLocal();
  EXPECT_TRUE(h.endsProgram([&] { errorTrap(h.s, 53, 0); }));
  EXPECT_EQ(h.readFile("DPERR.LOG"),
            "ScamperQuarryChaser! ERROR 53 \r\n"
            "at line 0 on 12-25-1991 at 14:03:22\r\n");
  EXPECT_TRUE(h.s.errorTrapped);
}

TEST(ErrorTrap, FailuresOfTwoCallsFollowEachOtherInTheLog) {
  std::string firstCall;
  {
    // The first call's log is carried over by hand because each harness gets a fresh temporary
    // directory.
    DoorHarness h({1991, 12, 25, 14, 3, 22, 0});
    h.startLocal();
    EXPECT_TRUE(h.endsProgram([&] { errorTrap(h.s, 53, kLocationConfig); }));
    firstCall = h.readFile("DPERR.LOG");
  }
  DoorHarness h({1991, 12, 26, 9, 0, 5, 0});
  h.writeFile("DPERR.LOG", firstCall);
  h.startLocal();
  EXPECT_TRUE(h.endsProgram([&] { errorTrap(h.s, 70, kLocationSaveScores); }));
  EXPECT_EQ(h.readFile("DPERR.LOG"),
            "ScamperQuarryChaser! ERROR 53 \r\n"
            "at line 100 on 12-25-1991 at 14:03:22\r\n"
            "ScamperQuarryChaser! ERROR 70 \r\n"
            "at line 220 on 12-26-1991 at 09:00:05\r\n");
}

// What the caller receives from the trap, for the numbers with a message and one without.
TEST(ErrorTrap, TellsTheCallerAndEndsWithDtrKept) {
  const struct {
    int number;
    std::string message;
  } cases[] = {
      {53, "File not found\r\n"},
      {57, "Comm Port I/O Error\r\n"},
      {64, "Bad file name specified\r\n"},
      {70, "Permission denied\r\n"},
      {76, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    DoorHarness h;
    h.startCaller();
    // Drops what start-up sent, so only the trap's bytes are compared.
    h.caller.clearReceived();
    EXPECT_TRUE(h.endsProgram([&] { errorTrap(h.s, c.number, kLocationInstructions); }));
    EXPECT_EQ(h.caller.received(), c.message +
                                       "Please notify SYSOP: Pgm failure in "
                                       "ScamperQuarryChaser!\r\n"
                                       "Error  " +
                                       std::to_string(c.number) + " in line  300\r\n\r\n" +
                                       kBrightWhite + kBanner + "\r\n");
    // The trap gives the line back (null in the session) while DTR stays up for the board.
    EXPECT_EQ(h.s.line, nullptr);
    EXPECT_TRUE(h.caller.dtrKept());
    const int notify = rowWith(h.s, "Please notify SYSOP: Pgm failure in ScamperQuarryChaser!");
    ASSERT_GT(notify, 0);
    EXPECT_EQ(screenRow(h.s, notify + 1),
              padded("Error  " + std::to_string(c.number) + " in line  300"));
    EXPECT_EQ(screenRow(h.s, notify + 2), padded(""));
    EXPECT_EQ(screenRow(h.s, notify + 3), padded(kBanner));
    // Foreground 15 on the banner row matches the bright white the caller received.
    EXPECT_EQ(h.s.console->screen.cell(notify + 3, 1).fg, 15);
  }
}

// Until start-up has set the time budget, sessionEnd is 0: the first message line runs into
// the time limit, after the record has been written.
TEST(ErrorTrap, DuringStartUpTheFirstLineEndsInTheTimeLimit) {
  DoorHarness h;
  h.startCaller();
  // Puts the session back as it is before start-up sets the time budget, so the trap's first
  // message meets the time limit and "Please notify SYSOP" never appears.
  h.s.sessionEnd = 0;
  h.caller.clearReceived();
  EXPECT_TRUE(h.endsProgram([&] { errorTrap(h.s, 53, kLocationDropFile); }));
  EXPECT_EQ(h.caller.received(), "File not found\r\n" + kLightRed + "TIME LIMIT EXCEEDED!\r");
  EXPECT_NE(h.readFile("DPERR.LOG").find("ERROR 53 \r\nat line 110 on 03-14-1991"),
            std::string::npos);
  const int message = rowWith(h.s, "File not found");
  ASSERT_GT(message, 0);
  EXPECT_EQ(screenRow(h.s, message + 1).substr(0, 20), "TIME LIMIT EXCEEDED!");
  EXPECT_EQ(rowWith(h.s, "Please notify SYSOP"), 0);
}

TEST(ErrorTrap, WrongConfigurationNameAtStartUp) {
  DoorHarness h;
  h.runProgram("NOSUCH.CFG");
  EXPECT_EQ(h.readFile("DPERR.LOG"),
            "ScamperQuarryChaser! ERROR 53 \r\n"
            "at line 100 on 03-14-1991 at 10:00:00\r\n");
  const int message = rowWith(h.s, "File not found");
  ASSERT_GT(message, 0);
  EXPECT_EQ(screenRow(h.s, message + 1).substr(0, 20), "TIME LIMIT EXCEEDED!");
}

TEST(ErrorTrap, ALogThatCannotBeWrittenStillEndsTheVisit) {
  DoorHarness h;
  h.startCaller();
  // A directory where the log should be: the append fails.
  ASSERT_EQ(mkdir((h.dir() + "/DPERR.LOG").c_str(), 0755), 0);
  h.caller.clearReceived();
  EXPECT_TRUE(h.endsProgram([&] { errorTrap(h.s, 53, kLocationInstructions); }));
  EXPECT_NE(h.caller.received().find("File not found\r\nPlease notify SYSOP"), std::string::npos);
  EXPECT_EQ(h.s.line, nullptr);
  EXPECT_TRUE(h.caller.dtrKept());
}

TEST(ErrorTrap, AFailureInsideTheTrapEndsTheVisitWithDtrKept) {
  DoorHarness h;
  h.startCaller();
  // The line now refuses writes: the trap's first message fails.
  h.caller.fake().failWrites();
  h.caller.clearReceived();
  bool ended = false;
  EXPECT_NO_THROW(ended = h.endsProgram([&] { errorTrap(h.s, 53, kLocationInstructions); }));
  EXPECT_TRUE(ended);
  EXPECT_EQ(h.caller.received(), "") << "no write got through";
  EXPECT_EQ(h.s.line, nullptr);
  EXPECT_TRUE(h.caller.dtrKept());
  EXPECT_NE(h.readFile("DPERR.LOG").find("ERROR 53 "), std::string::npos);
}

// What the operator is told besides DPERR.LOG, recorded instead of written.
struct RecordedDiagnostics : platform::Diagnostics {
  std::vector<std::string> standardError, systemLog;
  void toStandardError(const std::string& line, When) override { standardError.push_back(line); }
  void toSystemLog(const std::string& line) override { systemLog.push_back(line); }
};

TEST(OperatorReport, NamesTheNumberTheReasonWhatWasDoneAndTheLocation) {
  const struct {
    DoorFailure failure;
    std::string report;
  } cases[] = {
      {{70, kLocationSaveScores, "opening SKAMP.SCO.LCK", "Permission denied"},
       "SKAMP: error 70 (Permission denied) opening SKAMP.SCO.LCK at location 220"},
      // Without a reason from the system, the number's own words.
      {{57, kLocationLineIo, "waiting for clear-to-send", ""},
       "SKAMP: error 57 (Comm Port I/O Error) waiting for clear-to-send at location 130"},
      {{62, kLocationConfig, "", ""}, "SKAMP: error 62 (Input past end of file) at location 100"},
      {{72, kLocationLoadScores, "reading SKAMP.SCO", ""},
       "SKAMP: error 72 (Disk-media error) reading SKAMP.SCO at location 200"},
      {{99, 0, "", ""}, "SKAMP: error 99 at location 0"},
  };
  // The report reads "SKAMP: error N (reason) what at location L"; an empty reason falls back to
  // the number's own words, a number without words (99) drops the parentheses, and an empty "what"
  // is left out.
  for (const auto& c : cases) EXPECT_EQ(operatorReport(c.failure), c.report);
}

// The record goes to standard error with every failure; the system log has it only when
// DPERR.LOG could not be written, with the reason the log was not.
TEST(ErrorTrap, TellsTheOperatorAndFallsBackOnTheSystemLog) {
  // Runs once with a writable log and once with a directory in its place, to show the system log
  // is used only as the fallback.
  for (const bool logWritable : {true, false}) {
    SCOPED_TRACE(logWritable ? "DPERR.LOG written" : "DPERR.LOG not written");
    DoorHarness h;
    RecordedDiagnostics told;
    h.s.diagnostics = &told;
    h.startCaller();
    if (!logWritable) {
      ASSERT_EQ(mkdir((h.dir() + "/DPERR.LOG").c_str(), 0755), 0);
    }
    const DoorFailure failure{53, kLocationInstructions, "opening SKAMP.TXT",
                              "No such file or directory"};
    EXPECT_TRUE(h.endsProgram([&] { errorTrap(h.s, failure); }));
    const std::string report =
        "SKAMP: error 53 (No such file or directory) opening SKAMP.TXT at location 300";
    EXPECT_EQ(told.standardError, std::vector<std::string>{report});
    if (logWritable) {
      EXPECT_TRUE(told.systemLog.empty());
    } else {
      // With DPERR.LOG unwritable, the system log gets the same report and then a second line
      // giving why the log could not be opened.
      ASSERT_EQ(told.systemLog.size(), 2u);
      EXPECT_EQ(told.systemLog[0], report);
      EXPECT_TRUE(told.systemLog[1].starts_with("SKAMP: DPERR.LOG not written: opening DPERR.LOG"))
          << told.systemLog[1];
    }
  }
}

// A file that is not there and a directory that is not there are the same mistake to the
// sysop: error 53 with "File not found", on the caller's screen as on the console.
TEST(ErrorTrap, AMissingFileOrDirectoryIsFileNotFoundOnBothScreens) {
  const struct {
    const char* what;
    const char* colourBulletin;
  } cases[] = {
      {"a missing file's directory", "NODIR\\BULL.SCR"},
      {"a missing drive's directory", "C:\\BULLETIN\\BULL.SCR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DoorHarness h;
    h.startCaller();
    h.s.config.colourBulletinPath = c.colourBulletin;
    h.s.config.plainBulletinPath = "BULL.BBS";
    DoorFailure failure;
    try {
      writeBulletins(h.s);
      ADD_FAILURE() << "no failure";
    } catch (const DoorFailure& f) {
      failure = f;
    }
    EXPECT_EQ(failure.errorNumber, 53);
    h.caller.clearReceived();
    EXPECT_TRUE(h.endsProgram([&] { errorTrap(h.s, failure); }));
    EXPECT_NE(h.caller.received().find("File not found\r\nPlease notify SYSOP"), std::string::npos);
    EXPECT_NE(rowWith(h.s, "File not found"), 0);
    EXPECT_NE(h.readFile("DPERR.LOG").find("ERROR 53 \r\nat line 400 "), std::string::npos);
  }
  // SKAMP.TXT itself missing.
  DoorHarness h;
  h.startCaller();
  // The harness made its temporary directory current, so this relative remove deletes the copy
  // start-up uses.
  std::remove("SKAMP.TXT");
  DoorFailure failure;
  try {
    showInstructions(h.s);
  } catch (const DoorFailure& f) {
    failure = f;
  }
  EXPECT_EQ(failure.errorNumber, 53);
  EXPECT_EQ(failure.location, kLocationInstructions);
}

}  // namespace
}  // namespace door
