// Drop files: sample files of each format as a board writes them (in bytes) and the record the
// door takes from each, the table's choice of format by name and by board type, and start-ups
// from a drop file.
#include "door/drop_files/drop_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "door/drop_files/callinfo_bbs.h"
#include "door/drop_files/door32_sys.h"
#include "door/drop_files/door_sys.h"
#include "door/program/error_trap.h"
#include "door/scores/score_file.h"
#include "platform/files.h"
#include "tests/door/door_harness.h"
#include "tests/support/door_directory.h"
#include "tests/support/temp_dir.h"

namespace door {
namespace {

using platform::LineChoice;
using platform::LineKind;
using testing::DoorHarness;
using testing::screenRow;

// The lines with one kind of line end, the last line ended too unless told otherwise.
std::string joined(const std::vector<std::string>& lines, const std::string& end = "\r\n",
                   bool lastEnded = true) {
  std::string bytes;
  for (std::size_t i = 0; i < lines.size(); ++i)
    bytes += lines[i] + (i + 1 < lines.size() || lastEnded ? end : "");
  return bytes;
}

// DOOR.SYS as a board writes it, 52 lines, with the lines the door uses filled in.
std::vector<std::string> doorSys(const std::string& mode, const std::string& screenLength) {
  std::vector<std::string> lines(52, "x");
  lines[0] = "COM1:";
  lines[1] = "2400";
  lines[2] = "8";
  lines[9] = "Ann Caller";
  lines[18] = "45";
  lines[19] = mode;
  lines[20] = screenLength;
  return lines;
}

// A DOOR.SYS past its 80 lines, each line "L" and its number but those holding numbers.
std::vector<std::string> longDoorSys() {
  std::vector<std::string> lines;
  for (int i = 1; i <= 100; ++i) lines.push_back('L' + std::to_string(i));
  lines[18] = "45.5";
  lines[19] = "GR";
  lines[20] = "23";
  return lines;
}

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

// DOOR32.SYS lines: comm type, handle, baud, BBS, user number, real name, alias, level,
// minutes, emulation, node.
std::vector<std::string> door32(const std::string& type, const std::string& handle,
                                const std::string& emulation) {
  return {type,    handle, "38400", "The Quarry BBS", "17", "Ann Real",
          "Annie", "30",   "45",    emulation,        "2"};
}

// An expected record: the values a case names, the rest as an empty DOOR.SYS leaves them.
struct Record {
  DropInfo info;
  operator DropInfo() const { return info; }
  Record& port(const std::string& text) { return set(info.port, text); }
  Record& speed(const std::string& text) { return set(info.connectSpeed, text); }
  Record& bits(const std::string& text) { return set(info.dataBits, text); }
  Record& name(const std::string& text) { return set(info.callerName, text); }
  Record& minutes(double value) { return set(info.minutes, value); }
  Record& colour(bool value) { return set(info.colour, value); }
  Record& screenLength(double value) { return set(info.screenLength, value); }
  Record& line(std::optional<LineChoice> line) { return set(info.handedOverLine, line); }

 private:
  template <class T, class V>
  Record& set(T& field, const V& value) {
    field = value;
    return *this;
  }
};

// What DOOR.SYS from doorSys() gives, in the mode and screen length given.
DropInfo doorSysRecord(bool colour, double screenLength) {
  return Record()
      .port("COM1:")
      .speed("2400")
      .bits("8")
      .name("Ann Caller")
      .minutes(45)
      .colour(colour)
      .screenLength(screenLength);
}

// What a DOOR32.SYS from door32() gives: its port and line, colour from the emulation.
DropInfo door32Record(const std::string& port, bool colour, std::optional<LineChoice> line) {
  return Record().port(port).speed("38400").bits("8").name("Annie").minutes(45).colour(colour).line(
      line);
}

void expectRecord(const DropInfo& got, const DropInfo& want) {
  EXPECT_EQ(got.port, want.port);
  EXPECT_EQ(got.connectSpeed, want.connectSpeed);
  EXPECT_EQ(got.dataBits, want.dataBits);
  EXPECT_EQ(got.callerName, want.callerName);
  EXPECT_EQ(got.minutes, want.minutes);
  EXPECT_EQ(got.colour, want.colour);
  EXPECT_EQ(got.screenLength, want.screenLength);
  ASSERT_EQ(got.handedOverLine.has_value(), want.handedOverLine.has_value());
  if (want.handedOverLine) {
    EXPECT_EQ(got.handedOverLine->kind, want.handedOverLine->kind);
    EXPECT_EQ(got.handedOverLine->fd, want.handedOverLine->fd);
  }
}

struct Sample {
  std::string what;
  std::string file;     // the name the board wrote
  std::string path;     // the name as the configuration gives it
  std::string bbsType;  // SKAMP.CFG line 1
  std::string bytes;
  DropInfo record;
};

std::vector<Sample> samples() {
  std::vector<Sample> rows = {
      // DOOR.SYS: every value as written, whatever ends its lines.
      {"DOOR.SYS, CR LF", "DOOR.SYS", "DOOR.SYS", "2", joined(doorSys("GR", "24")),
       doorSysRecord(true, 24)},
      {"DOOR.SYS, lone LFs", "DOOR.SYS", "DOOR.SYS", "2", joined(doorSys("GR", "24"), "\n"),
       doorSysRecord(true, 24)},
      {"DOOR.SYS, lone CRs, the last unended", "DOOR.SYS", "DOOR.SYS", "2",
       joined(doorSys("GR", "24"), "\r", false), doorSysRecord(true, 24)},
      {"DOOR.SYS named in lower case, spaces kept, a lone LF and an empty line", "DOOR.SYS",
       "door.sys", "2", "COM1:\r\n2400\r\n  8 \r\nlone feed\n\r\nLast line",
       Record().port("COM1:").speed("2400").bits("  8 ")},
      {"DOOR.SYS, the values after a lone LF and an empty line", "DOOR.SYS", "DOOR.SYS", "2",
       "COM2:\r\n9600\r\n7\r\nlone feed\n\r\n" + joined({"x", "x", "x", "x", "Bob Caller"}) +
           joined(std::vector<std::string>(8, "x")) + "45\r\nGR\r\n24",
       Record()
           .port("COM2:")
           .speed("9600")
           .bits("7")
           .name("Bob Caller")
           .minutes(45)
           .colour(true)
           .screenLength(24)},
      {"DOOR.SYS, NG is plain", "DOOR.SYS", "DOOR.SYS", "2", joined(doorSys("NG", "24")),
       doorSysRecord(false, 24)},
      {"DOOR.SYS, only GR itself is colour", "DOOR.SYS", "DOOR.SYS", "2",
       joined(doorSys("gr", "24")), doorSysRecord(false, 24)},
      {"DOOR.SYS, no mode and no screen length", "DOOR.SYS", "DOOR.SYS", "2",
       joined(doorSys("", "")), doorSysRecord(false, 0)},
      {"DOOR.SYS, a screen length with a fraction", "DOOR.SYS", "DOOR.SYS", "2",
       joined(doorSys("GR", "24.5")), doorSysRecord(true, 24.5)},
      {"DOOR.SYS, numbers ahead of other text", "DOOR.SYS", "DOOR.SYS", "2",
       joined(doorSys("GR", "25 lines")), doorSysRecord(true, 25)},
      {"DOOR.SYS of 100 lines: the values lie among the first", "DOOR.SYS", "DOOR.SYS", "2",
       joined(longDoorSys()),
       Record()
           .port("L1")
           .speed("L2")
           .bits("L3")
           .name("L10")
           .minutes(45.5)
           .colour(true)
           .screenLength(23)},
      {"DOOR.SYS, a single COM0: line", "DOOR.SYS", "DOOR.SYS", "2", "COM0:\r\n",
       Record().port("COM0:")},
      {"DOOR.SYS, empty", "DOOR.SYS", "DOOR.SYS", "2", "", {}},
      // CALLINFO.BBS: its lines moved to their meaning, its speed code turned into a speed.
      {"CALLINFO.BBS", "CALLINFO.BBS", "CALLINFO.BBS", "1",
       joined(callInfo("COM2", "3", "8", "COLOR", "45")),
       Record().port("COM2:").speed("9600").bits("8").name("Bob Wildcat").minutes(45).colour(true)},
      {"CALLINFO.BBS, lone LFs, a device path, fractional minutes", "CALLINFO.BBS", "callinfo.bbs",
       "1", joined(callInfo("/dev/ttyUSB0", "4", "7", "COLOR", "12.5"), "\n"),
       Record()
           .port("/dev/ttyUSB0:")
           .speed("19200")
           .bits("7")
           .name("Bob Wildcat")
           .minutes(12.5)
           .colour(true)},
      {"CALLINFO.BBS, short: no port, no data bits", "CALLINFO.BBS", "CALLINFO.BBS", "1",
       "Bob\r\n3\r\nx\r\nx\r\n30\r\n", Record().port(":").speed("9600").name("Bob").minutes(30)},
      {"CALLINFO.BBS, empty: speed code 0", "CALLINFO.BBS", "CALLINFO.BBS", "1", "",
       Record().port(":").speed("2400")},
      {"a name of no format, board type 1: CALLINFO.BBS", "NODE1.DRP", "NODE1.DRP", "1",
       joined(callInfo("COM1", "2", "8", "COLOR", "45")),
       Record().port("COM1:").speed("1200").bits("8").name("Bob Wildcat").minutes(45).colour(true)},
      {"a name of no format, board type 2: DOOR.SYS", "NODE1.DRP", "NODE1.DRP", "2",
       joined(doorSys("GR", "24")), doorSysRecord(true, 24)},
      // DOOR32.SYS: the comm type and descriptor choose the line.
      {"DOOR32.SYS local, ASCII", "DOOR32.SYS", "DOOR32.SYS", "2", joined(door32("0", "0", "0")),
       door32Record("COM0:", false, {})},
      {"DOOR32.SYS serial descriptor, ANSI", "DOOR32.SYS", "DOOR32.SYS", "2",
       joined(door32("1", "7", "1")), door32Record("COM1:", true, LineChoice{LineKind::Serial, 7})},
      {"DOOR32.SYS telnet, ANSI, named in lower case", "DOOR32.SYS", "door32.sys", "1",
       joined(door32("2", "5", "1")), door32Record("COM1:", true, LineChoice{LineKind::Socket, 5})},
      {"DOOR32.SYS telnet, AVATAR counts as ANSI, spaces around the descriptor", "DOOR32.SYS",
       "DOOR32.SYS", "2", joined(door32("2", " 12 ", "2")),
       door32Record("COM1:", true, LineChoice{LineKind::Socket, 12})},
      {"DOOR32.SYS, a comm type between spaces, lone LFs", "DOOR32.SYS", "DOOR32.SYS", "2",
       joined(door32(" 2 ", "5", "1"), "\n"),
       door32Record("COM1:", true, LineChoice{LineKind::Socket, 5})},
      {"DOOR32.SYS, emulation with no number is ASCII", "DOOR32.SYS", "DOOR32.SYS", "2",
       joined(door32("2", "5", "ANSI")),
       door32Record("COM1:", false, LineChoice{LineKind::Socket, 5})},
      {"DOOR32.SYS, no alias: the real name", "DOOR32.SYS", "DOOR32.SYS", "2",
       joined({"2", "5", "19200", "BBS", "1", "Bob Real", "", "10", "3", "0"}),
       Record()
           .port("COM1:")
           .speed("19200")
           .bits("8")
           .name("Bob Real")
           .minutes(3)
           .line(LineChoice{LineKind::Socket, 5})},
      {"DOOR32.SYS, short", "DOOR32.SYS", "DOOR32.SYS", "2", "2\r\n9",
       Record().port("COM1:").bits("8").line(LineChoice{LineKind::Socket, 9})},
      {"DOOR32.SYS, an unknown comm type", "DOOR32.SYS", "DOOR32.SYS", "2",
       joined(door32("3", "5", "1")), door32Record("", true, {})},
      {"DOOR32.SYS, empty", "DOOR32.SYS", "DOOR32.SYS", "2", "", Record().bits("8")},
  };
  // Descriptors that are no number of a descriptor: taken as -1, which fails to open.
  for (const char* handle : {"sock", "-3", "1234567890", "", "7x"})
    rows.push_back({std::string("DOOR32.SYS, descriptor \"") + handle + "\"", "DOOR32.SYS",
                    "DOOR32.SYS", "2", joined(door32("2", handle, "1")),
                    door32Record("COM1:", true, LineChoice{LineKind::Socket, -1})});
  rows.push_back({"DOOR32.SYS, a nine-digit descriptor", "DOOR32.SYS", "DOOR32.SYS", "2",
                  joined(door32("1", "123456789", "1")),
                  door32Record("COM1:", true, LineChoice{LineKind::Serial, 123456789})});
  // Wildcat's speed codes in its order; anything else stays as it is, and no number at all is 0.
  const struct {
    const char* code;
    const char* speed;
  } speeds[] = {{"0", "2400"}, {"1", "300"}, {"2", "1200"}, {"3", "9600"}, {"4", "19200"},
                {"5", "5"},    {"9", "9"},   {"", "2400"},  {"x", "2400"}};
  for (const auto& c : speeds)
    rows.push_back({std::string("CALLINFO.BBS, speed code \"") + c.code + "\"", "CALLINFO.BBS",
                    "CALLINFO.BBS", "1", joined(callInfo("COM1", c.code, "8", "COLOR", "10")),
                    Record()
                        .port("COM1:")
                        .speed(c.speed)
                        .bits("8")
                        .name("Bob Wildcat")
                        .minutes(10)
                        .colour(true)});
  // Only "COLOR", exactly, is a colour caller; "MONO" and anything else are plain.
  for (const char* mode : {"MONO", "mono", "Color", ""})
    rows.push_back(
        {std::string("CALLINFO.BBS, screen mode \"") + mode + "\"", "CALLINFO.BBS", "CALLINFO.BBS",
         "1", joined(callInfo("COM1", "0", "8", mode, "10")),
         Record().port("COM1:").speed("2400").bits("8").name("Bob Wildcat").minutes(10)});
  return rows;
}

TEST(ReadDropFile, EachSampleGivesItsRecord) {
  for (const Sample& c : samples()) {
    SCOPED_TRACE(c.what);
    test_support::TempDir dir("skamp-drop-");
    dir.write(c.file, c.bytes);
    expectRecord(readDropFile(dir.file(c.path), c.bbsType), c.record);
  }
}

// A name in the table decides, in any case, after the last "\" or "/"; any other name is read
// as the board type's own file.
TEST(DropFileTable, ChoosesTheFormatByNameThenByBoardType) {
  const struct {
    const char* path;
    const char* bbsType;
    DropFileParser parser;
  } cases[] = {
      {"DOOR32.SYS", "2", parseDoor32Sys},
      {"door32.sys", "1", parseDoor32Sys},
      {"C:\\BBS\\NODE1\\Door32.Sys", "2", parseDoor32Sys},
      {"/srv/bbs/node1/DOOR32.SYS", "1", parseDoor32Sys},
      {"DOOR.SYS", "2", parseDoorSys},
      {"DOOR.SYS", "1", parseDoorSys},
      {"C:\\DOOR32.SYS\\DOOR.SYS", "2", parseDoorSys},
      {"CALLINFO.BBS", "1", parseCallInfoBbs},
      {"D:\\WILDCAT\\callinfo.bbs", "2", parseCallInfoBbs},
      {"DOOR32.SYS.BAK", "2", parseDoorSys},
      {"DOOR32.SYS.BAK", "1", parseCallInfoBbs},
      {"XDOOR32.SYS", "2", parseDoorSys},
      {"XDOOR32.SYS", "1", parseCallInfoBbs},
      {"NODE1.DRP", "1", parseCallInfoBbs},
      {"NODE1.DRP", "2", parseDoorSys},
      {"NODE1.DRP", "3", parseDoorSys},
      {"NODE1.DRP", "", parseDoorSys},
      {"NODE1.DRP", "1 ", parseDoorSys},
      {"", "2", parseDoorSys},
      {"", "1", parseCallInfoBbs},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dropFileParser(c.path, c.bbsType), c.parser)
        << "\"" << c.path << "\", board type \"" << c.bbsType << "\"";
}

TEST(DropFileTable, EveryRowIsFoundByItsOwnName) {
  for (const DropFileFormat& format : dropFileFormats()) {
    SCOPED_TRACE(format.fileName);
    EXPECT_EQ(dropFileParser(format.fileName, "1"), format.parse);
    EXPECT_EQ(dropFileParser(format.fileName, "2"), format.parse);
  }
}

TEST(ReadDropFile, AMissingFileIsError53) {
  DoorHarness h;
  try {
    readDropFile("DOOR.SYS", "2");
    FAIL() << "no failure";
  } catch (const DoorFailure& f) {
    EXPECT_EQ(f.errorNumber, 53);
    EXPECT_EQ(f.location, kLocationDropFile);
  }
}

// The drop file's absence at start-up, whether the file or its directory is missing (a door
// moved without its configuration): the record, "File not found", then the time limit.
TEST(ReadDropFile, AMissingFileAtStartUpEndsTheCall) {
  for (const char* path :
       {"DOOR.SYS", "NODROP.SYS", "C:\\WILDCAT\\NODROP.SYS", "WILDCAT\\DOOR.SYS"}) {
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
    h.writeFile("SKAMP.CFG",
                joined({"2", "The Quarry", "Ann", "Lee", "DOOR.SYS", "19200"}, c.end, c.lastEnded));
    std::vector<std::string> door(20);
    door[0] = "COM1:";
    door[1] = "2400";
    door[2] = "8";
    door[9] = "Ann Caller";
    door[18] = "45";
    door[19] = "GR";
    h.writeFile("DOOR.SYS", joined(door, c.end, c.lastEnded));
    common::loadDoorConfig("SKAMP.CFG", h.s.config);
    EXPECT_EQ(h.s.config.bbsName, "The Quarry");
    EXPECT_EQ(h.s.config.dropFilePath, "DOOR.SYS");
    EXPECT_EQ(h.s.config.lockedSpeed, "19200");
    expectRecord(
        readDropFile(h.s.config.dropFilePath, h.s.config.bbsType),
        Record().port("COM1:").speed("2400").bits("8").name("Ann Caller").minutes(45).colour(true));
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
    h.writeFile("SKAMP.SCO",
                c.before + "\"Top\",9\r\n\"Ann Caller\",5,\"03-01-1991\"\r\n" + c.after);
    common::loadDoorConfig("SKAMP.CFG", h.s.config);
    EXPECT_EQ(h.s.config.bbsType, "2");
    EXPECT_EQ(h.s.config.lockedSpeed, "NO");
    expectRecord(readDropFile(h.s.config.dropFilePath, h.s.config.bbsType),
                 Record().port("COM1:").name("Ann Caller").colour(true));
    h.s.callerName = "Ann Caller";
    EXPECT_NO_THROW(h.loadScores());
    EXPECT_EQ(h.s.scores.highScorerName, "Top");
    ASSERT_EQ(h.s.scores.records.size(), 1u);
    EXPECT_EQ(h.s.scores.records[0].lastPlayed, "03-01-1991");
  }
}

// A whole start-up from CALLINFO.BBS, its port line naming the caller's line.
TEST(StartUpFromDropFile, CallInfo) {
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
  EXPECT_TRUE(h.s.ansiColour);
  EXPECT_EQ(h.s.sessionEnd - h.s.sessionStart, 2640);
  EXPECT_NE(h.s.line, nullptr);
}

TEST(StartUpFromDropFile, ASingleCom0LineIsALocalSessionWithNoTime) {
  DoorHarness h;
  h.writeVisitFiles();
  h.writeFile("DOOR.SYS", "COM0:\r\n");
  startSession(h.s, "SKAMP.CFG");
  EXPECT_TRUE(h.s.localMode);
  EXPECT_EQ(h.s.callerName, "");
  EXPECT_EQ(h.s.sessionEnd, h.s.sessionStart - 60);
}

}  // namespace
}  // namespace door
