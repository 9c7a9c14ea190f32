// Drop files: DOOR.SYS taken exactly as read, never beyond entry 80, and Wildcat's CALLINFO.BBS
// moved into the DOOR.SYS positions with its speed code turned into a speed.
#include "door/drop_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "door/error_trap.h"
#include "door/score_file.h"
#include "platform/files.h"
#include "tests/door/door_harness.h"
#include "tests/support/door_directory.h"

namespace door {
namespace {

using testing::DoorHarness;
using testing::screenRow;

// CALLINFO.BBS as Wildcat writes it, 29 lines, with the lines the door uses filled in.
std::vector<std::string> callInfo(const std::string& port, const std::string& speedCode,
                                  const std::string& dataBits, const std::string& mode,
                                  const std::string& minutes) {
  std::vector<std::string> lines(29, "x");
  lines[0] = "Bob Wildcat";
  lines[1] = speedCode;
  lines[4] = minutes;
  lines[5] = mode;
  lines[26] = dataBits;
  lines[28] = port;
  return lines;
}

void loadCallInfo(DoorSession& s, const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) s.dropLines[i + 1] = lines[i];
}

TEST(ReadDropFile, TakesEachLineAsItIs) {
  DoorHarness h;
  h.writeFile("DOOR.SYS", "COM1:\r\n2400\r\n  8 \r\nlone feed\n\r\nLast line");
  h.s.config.dropFilePath = "door.sys";  // names arrive in any case
  readDropFile(h.s);
  EXPECT_EQ(h.s.dropLines[0], "");
  EXPECT_EQ(h.s.dropLines[1], "COM1:");
  EXPECT_EQ(h.s.dropLines[2], "2400");
  EXPECT_EQ(h.s.dropLines[3], "  8 ");
  EXPECT_EQ(h.s.dropLines[4], "lone feed");
  EXPECT_EQ(h.s.dropLines[5], "");
  EXPECT_EQ(h.s.dropLines[6], "Last line");
  for (int i = 7; i <= 80; ++i) EXPECT_EQ(h.s.dropLines[i], "") << i;
}

TEST(ReadDropFile, KeepsAtMostEightyLines) {
  DoorHarness h;
  std::vector<std::string> lines;
  for (int i = 1; i <= 100; ++i) lines.push_back('L' + std::to_string(i));
  h.writeFile("DOOR.SYS", platform::crlfLines(lines));
  h.s.config.dropFilePath = "DOOR.SYS";
  readDropFile(h.s);
  EXPECT_EQ(h.s.dropLines[1], "L1");
  EXPECT_EQ(h.s.dropLines[80], "L80");
  EXPECT_EQ(h.s.dropLines[0], "");
}

TEST(ReadDropFile, AMissingFileIsError53) {
  DoorHarness h;
  h.s.config.dropFilePath = "DOOR.SYS";
  try {
    readDropFile(h.s);
    FAIL() << "no failure";
  } catch (const DoorFailure& f) {
    EXPECT_EQ(f.errorNumber, 53);
    EXPECT_EQ(f.location, kLocationDropFile);
  }
}

// The drop file's absence at start-up: the record, "File not found", then the time limit.
// The drop file's absence at start-up, whether the file or its directory is missing (a door
// moved without its configuration): the record, "File not found", then the time limit.
TEST(ReadDropFile, AMissingFileAtStartUpEndsTheCall) {
  for (const char* path : {"DOOR.SYS", "NODROP.SYS", "C:\\WILDCAT\\NODROP.SYS", "WILDCAT\\DOOR.SYS"}) {
    SCOPED_TRACE(path);
    DoorHarness h;
    h.writeVisitFiles();
    std::remove("DOOR.SYS");
    common::DoorConfig config = test_support::boardConfig(path);
    h.writeFile("SKAMP.CFG", common::doorConfigText(config));
    h.runProgram();
    EXPECT_EQ(h.readFile("DPERR.LOG"),
              "ScamperQuarryChaser! ERROR 53 \r\n"
              "at line 110 on 03-14-1991 at 10:00:00\r\n");
    EXPECT_EQ(screenRow(h.s, 1).substr(0, 14), "File not found");
    EXPECT_EQ(screenRow(h.s, 2).substr(0, 20), "TIME LIMIT EXCEEDED!");
  }
}

// Boards and editors end lines in every way; each reader takes them all.
TEST(LineEnds, TheConfigurationAndTheDropFileTakeEveryKind) {
  const struct {
    const char* what;
    const char* end;
    bool lastEnded;
  } cases[] = {
      {"CR LF", "\r\n", true},
      {"a lone CR", "\r", true},
      {"a lone LF", "\n", true},
      {"CR LF, the last line without one", "\r\n", false},
      {"a lone CR, the last line without one", "\r", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DoorHarness h;
    auto join = [&](const std::vector<std::string>& lines) {
      std::string bytes;
      for (std::size_t i = 0; i < lines.size(); ++i)
        bytes += lines[i] + (i + 1 < lines.size() || c.lastEnded ? c.end : "");
      return bytes;
    };
    h.writeFile("SKAMP.CFG", join({"2", "The Quarry", "Ann", "Lee", "DOOR.SYS", "19200"}));
    std::vector<std::string> door(20);
    door[0] = "COM1:";
    door[1] = "2400";
    door[2] = "8";
    door[9] = "Ann Caller";
    door[18] = "45";
    door[19] = "GR";
    h.writeFile("DOOR.SYS", join(door));
    common::loadDoorConfig("SKAMP.CFG", h.s.config);
    EXPECT_EQ(h.s.config.bbsName, "The Quarry");
    EXPECT_EQ(h.s.config.dropFilePath, "DOOR.SYS");
    EXPECT_EQ(h.s.config.lockedSpeed, "19200");
    readDropFile(h.s);
    EXPECT_EQ(h.s.dropLines[1], "COM1:");
    EXPECT_EQ(h.s.dropLines[2], "2400");
    EXPECT_EQ(h.s.dropLines[10], "Ann Caller");
    EXPECT_EQ(h.s.dropLines[19], "45");
    EXPECT_EQ(h.s.dropLines[20], "GR");
  }
}

// Files a sysop edited by hand: a DOS editor's Ctrl-Z at the end, a byte-order mark at the
// start; each still loads.
TEST(HandEditedFiles, TheConfigurationTheDropFileAndTheScoresLoad) {
  const struct {
    const char* what;
    std::string before, after;
  } cases[] = {
      {"a Ctrl-Z at the end", "", "\x1A"},
      {"a byte-order mark", "\xEF\xBB\xBF", ""},
      {"both", "\xEF\xBB\xBF", "\x1A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DoorHarness h;
    h.writeFile("SKAMP.CFG",
                c.before + "2\r\nThe Quarry\r\nAnn\r\nLee\r\nDOOR.SYS\r\nNO\r\n" + c.after);
    std::vector<std::string> door(20);
    door[0] = "COM1:";
    door[9] = "Ann Caller";
    door[19] = "GR";
    h.writeFile("DOOR.SYS", c.before + platform::crlfLines(door) + c.after);
    h.writeFile("SKAMP.SCO", c.before + "\"Top\",9\r\n\"Ann Caller\",5,\"03-01-1991\"\r\n" + c.after);
    common::loadDoorConfig("SKAMP.CFG", h.s.config);
    EXPECT_EQ(h.s.config.bbsType, "2");
    EXPECT_EQ(h.s.config.lockedSpeed, "NO");
    readDropFile(h.s);
    EXPECT_EQ(h.s.dropLines[1], "COM1:");
    EXPECT_EQ(h.s.dropLines[20], "GR");
    EXPECT_EQ(h.s.dropLines[21], "");
    h.s.callerName = "Ann Caller";
    EXPECT_NO_THROW(loadScores(h.s));
    EXPECT_EQ(h.s.scores.highScorerName, "Top");
    EXPECT_EQ(h.s.scores.recordCount, 1);
    EXPECT_EQ(h.s.scores.records[1].lastPlayed, "03-01-1991");
  }
}

TEST(TranslateCallInfo, MovesTheValuesIntoDoorSysPositions) {
  DoorHarness h;
  loadCallInfo(h.s, callInfo("COM2", "3", "8", "COLOR", "45"));
  translateCallInfo(h.s);
  EXPECT_EQ(h.s.dropLines[1], "COM2:");
  EXPECT_EQ(h.s.dropLines[2], "9600");
  EXPECT_EQ(h.s.dropLines[3], "8");
  EXPECT_EQ(h.s.dropLines[10], "Bob Wildcat");  // line 1 read before entry 1 was replaced
  EXPECT_EQ(h.s.dropLines[19], "45");
  EXPECT_EQ(h.s.dropLines[20], "GR");
  EXPECT_EQ(h.s.dropLines[21], "");
}

TEST(TranslateCallInfo, ScreenModeIsExact) {
  const struct {
    std::string line6, mode;
  } cases[] = {{"COLOR", "GR"}, {"MONO", "NG"}, {"mono", ""}, {"Color", ""}, {"", ""}};
  for (const auto& c : cases) {
    DoorHarness h;
    loadCallInfo(h.s, callInfo("COM1", "0", "8", c.line6, "10"));
    translateCallInfo(h.s);
    EXPECT_EQ(h.s.dropLines[20], c.mode) << c.line6;
  }
}

// The codes follow Wildcat's order; anything else stays as it is, and no number at all is 0.
TEST(TranslateCallInfo, SpeedCodes) {
  const struct {
    std::string code, speed;
  } cases[] = {{"0", "2400"}, {"1", "300"}, {"2", "1200"}, {"3", "9600"}, {"4", "19200"},
               {"5", "5"},    {"9", "9"},   {"", "2400"},  {"x", "2400"}};
  for (const auto& c : cases) {
    DoorHarness h;
    loadCallInfo(h.s, callInfo("COM1", c.code, "8", "COLOR", "10"));
    translateCallInfo(h.s);
    EXPECT_EQ(h.s.dropLines[2], c.speed) << "code \"" << c.code << "\"";
  }
}

// A whole start-up from CALLINFO.BBS, its port line naming the caller's pseudo-terminal.
TEST(TranslateCallInfo, StartUpFromCallInfo) {
  DoorHarness h;
  testing::VisitOptions options;
  options.bbsType = '1';
  h.writeVisitFiles(options);
  std::string config = h.readFile("SKAMP.CFG");
  config.replace(config.find("DOOR.SYS"), 8, "CALLINFO.BBS");
  h.writeFile("SKAMP.CFG", config);
  h.writeFile("CALLINFO.BBS",
              platform::crlfLines(callInfo(h.caller.devicePath(), "3", "8", "COLOR", "45")));
  startSession(h.s, "SKAMP.CFG");
  EXPECT_EQ(h.s.callerName, "Bob Wildcat");
  EXPECT_EQ(h.s.speedText, "9600");
  EXPECT_EQ(h.s.lineSettings, ",N,8,1,CS,DS,CD");
  EXPECT_EQ(h.s.ansiPrefix, "\x1b");
  EXPECT_EQ(h.s.sessionEnd - h.s.sessionStart, 2640);
  EXPECT_NE(h.s.line, nullptr);
}

TEST(ReadDropFile, ASingleCom0LineIsALocalSessionWithNoTime) {
  DoorHarness h;
  h.writeVisitFiles();
  h.writeFile("DOOR.SYS", "COM0:\r\n");
  startSession(h.s, "SKAMP.CFG");
  EXPECT_EQ(h.s.localMode, 1);
  EXPECT_EQ(h.s.callerName, "");
  EXPECT_EQ(h.s.sessionEnd, h.s.sessionStart - 60);
}

}  // namespace
}  // namespace door
